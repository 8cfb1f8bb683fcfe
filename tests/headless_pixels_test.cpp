// A headless run without snapshots draws no pixels, which no one would see; nothing else of
// the run may tell the two apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/golden_session.h"
#include "testing/key_script.h"
#include "testing/program_run.h"

namespace {

using namespace testing_support;

// The splash, the start menu and the about screen, an invalid choice, a failed sign-in with
// its wait box (a bar over console text), and the administrator's user list of thirty
// accounts, which scrolls the graphics off the top.
std::string drawing_session() {
  return splash_key() + "4\nk" + "9\nk" + sign_in("user1@x.org", "wrong") + "k" +
         sign_in("admin", "morel") + "4\nk" + log_out() + exit_choice();
}

ProgramRun run_session(const ProgramFolder& folder, const std::vector<std::string>& args) {
  folder.write_file("zjmail.txt", thirty_accounts());
  return folder.run(drawing_session(), args);
}

TEST(HeadlessPixels, ARunWithoutSnapshotsLeavesTheSameTraceAsOneWithThem) {
  ProgramFolder plain, pictured;
  const ProgramRun without = run_session(plain, {});
  const ProgramRun with = run_session(pictured, {"--snapshots=shots"});
  ASSERT_EQ(without.status, 1) << without.error_output;
  ASSERT_EQ(with.status, 1) << with.error_output;
  // The session went where it was meant to: the last of the thirty users was listed.
  ASSERT_NE(without.console_text().find("user30@x.org"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(pictured.path() / "shots" / "00001.png"));
  EXPECT_EQ(without.error_output, with.error_output);
  EXPECT_TRUE(without.trace_file == with.trace_file)
      << "the traces differ; without snapshots " << without.trace_file.size() << " bytes, with "
      << with.trace_file.size();
}

}  // namespace
