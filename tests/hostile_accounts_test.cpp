// Account files written elsewhere may hold addresses that registration never lets in: ones that
// name the program's own files, or name no file at all. Signing in as one, sending to oneself
// and removing the account must leave the other accounts whole and no stray mailbox behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

struct Case {
  const char* address;
  const char* notice;  // what the sending notice says
};

// The folder's files in name order, the test's own (named with a leading dot) left out.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostileAccounts, AnAddressNamingAProgramFileOrNoFileGetsNoMailboxOfThatName) {
  const Case cases[] = {
      {"zjmail.txt", "No Copy Kept In Sent Mail."}, {"ZJMAIL.TXT", "No Copy Kept In Sent Mail."},
      {"remacc.txt", "No Copy Kept In Sent Mail."}, {"..", "Message Could Not Be Sent."},
      {".", "Message Could Not Be Sent."},
  };
  const std::string other = account_image("Ann", "Lee", "ann@x.org", "pw2");
  for (const Case& c : cases) {
    ProgramFolder folder;
    folder.write_file("zjmail.txt", account_image("Jo", "Li", c.address, "pw") + other);
    const std::string address = c.address;
    const ProgramRun run = folder.run(splash_key() + sign_in(address) + send_mail(address, "Hi") +
                                      remove_account() + exit_choice());
    ASSERT_EQ(run.status, 1) << c.address << ": " << run.error_output;
    EXPECT_TRUE(run.drew(c.notice)) << c.address;
    EXPECT_TRUE(run.drew(kRemovedReport)) << c.address;
    EXPECT_EQ(folder.read_file("zjmail.txt"), other) << c.address;
    EXPECT_EQ(files_in(folder.path()), (std::vector<std::string>{"zjmail lock", "zjmail.txt"}))
        << c.address;
  }
}

// Registration no longer lets X and "s" followed by X both in, but a file written elsewhere may
// hold such a pair: each still signs in with its own password.
TEST(HostileAccounts, AnAccountFileWithACollidingPairStillSignsInBoth) {
  ProgramFolder folder;
  folder.write_file("zjmail.txt", account_image("Ann", "Lee", "ann@x.org", "one") +
                                      account_image("Sam", "Ray", "sann@x.org", "two"));
  const ProgramRun run = folder.run(splash_key() + sign_in("ann@x.org", "one") + log_out() +
                                    sign_in("SANN@x.org", "two") + log_out() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_TRUE(run.drew("Ann Lee"));
  EXPECT_TRUE(run.drew("Sam Ray"));
  EXPECT_FALSE(run.drew("Invalid User Id And Password."));
}

}  // namespace
