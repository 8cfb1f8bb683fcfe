// Account files written elsewhere may hold addresses that registration never lets in: ones that
// name the program's own files, or name no file at all. Signing in as one, sending to oneself
// and removing the account must leave the other accounts whole and no stray mailbox behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

struct Case {
  const char* address;
  const char* notice;  // what the sending notice says
};

bool drew(const ProgramRun& run, const std::string& text) {
  const auto texts = run.drawn_texts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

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
    const ProgramRun run = folder.run("k1\n" + address + "\npw\r" + "1\n" + address +
                                      "\nHi\nbody#\nk" + "4\ny\nk" + "3\n");
    ASSERT_EQ(run.status, 1) << c.address << ": " << run.error_output;
    EXPECT_TRUE(drew(run, c.notice)) << c.address;
    EXPECT_TRUE(drew(run, "Your Acccount Have Been Deleted.")) << c.address;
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
  const ProgramRun run = folder.run("k1\nann@x.org\none\r5\n1\nSANN@x.org\ntwo\r5\n3\n");
  ASSERT_EQ(run.status, 1) << run.error_output;
  EXPECT_TRUE(drew(run, "Ann Lee"));
  EXPECT_TRUE(drew(run, "Sam Ray"));
  EXPECT_FALSE(drew(run, "Invalid User Id And Password."));
}

}  // namespace
