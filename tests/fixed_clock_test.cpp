// ZJMAIL_CLOCK fixes the date and time the program stamps mail with, so that a run outside the
// test process (a browser's session, say) draws the same dated screens as the pinned pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/golden_session.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

// The date of every message of every mailbox the run left (mailboxes are named by addresses).
std::string all_dates(const ProgramFolder& folder) {
  std::string dates;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    if (name.find('@') == std::string::npos) continue;
    const std::string file = folder.read_file(name);
    for (int n = 0; (n + 1) * 389 <= static_cast<int>(file.size()); ++n)
      dates += message_at(file, n).mdate + "\n";
  }
  return dates;
}

TEST(FixedClock, StampsEveryMessageWithTheDateAndTimeItNames) {
  const struct {
    const char* clock;
    const char* stamped;
  } cases[] = {
      {"2024-03-05 09:05:07", "Tue Mar 05 09:05:07 20"},
      {"2030-12-25 23:59:58", "Wed Dec 25 23:59:58 20"},
  };
  for (const auto& c : cases) {
    ProgramFolder folder;
    const ProgramRun run =
        folder.run(session_keys(kGoldenSession), {}, {{"ZJMAIL_CLOCK", c.clock}});
    ASSERT_EQ(run.status, 1) << c.clock << ": " << run.error_output;
    const std::string dates = all_dates(folder);
    ASSERT_FALSE(dates.empty()) << c.clock << ": the session left no message";
    std::string expected;
    for (std::size_t at = 0; at < dates.size(); at += 23) expected += std::string(c.stamped) + "\n";
    EXPECT_EQ(dates, expected) << c.clock;
  }
}

TEST(FixedClock, RefusesWhatIsNoDateAndTime) {
  ProgramFolder folder;
  for (const char* clock : {"2024-02-30 09:00:00", "2024-03-05", "yesterday",
                            "2024-03-05 09:05:07 extra", "2024-03-05 25:00:00"}) {
    const ProgramRun run = folder.run("", {}, {{"ZJMAIL_CLOCK", clock}});
    EXPECT_EQ(run.status, 2) << clock;
    EXPECT_EQ(run.error_output.rfind("zjmail: ZJMAIL_CLOCK", 0), 0u) << run.error_output;
  }
}

}  // namespace
