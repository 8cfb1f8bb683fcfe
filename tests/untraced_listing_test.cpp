// A run that records no trace passes over the listing rows that scroll off unseen; what every
// screen shows must be what a traced run, which writes each row, shows.

#include <gtest/gtest.h>

#include <string>

#include "testing/key_script.h"
#include "testing/program_run.h"
#include "testing/record_bytes.h"

namespace {

using namespace testing_support;

// `count` records, a third of them with an address and a subject long enough that their row
// wraps onto a second line, so that rows that are passed over take one line or two.
std::string mailbox_of(int count) {
  std::string records;
  for (int i = 0; i < count; ++i) {
    const bool wraps = i % 3 == 1;
    const std::string from = wraps ? "a-very-long-address" + std::to_string(i) + "@x.org"
                                   : "bob" + std::to_string(i) + "@x.org";
    const std::string subject = wraps ? std::string(45, 's') : "Subject " + std::to_string(i);
    records += message_image(i % 500, "ann@x.org", from, subject, "body");
  }
  return records;
}

std::string snapshot_name(int n) { return std::to_string(100000 + n).substr(1) + ".png"; }

// Every snapshot of the two runs, in order, byte for byte.
void expect_same_snapshots(const ProgramFolder& folder, int records) {
  int compared = 0;
  for (int n = 1; folder.exists("traced/" + snapshot_name(n)); ++n) {
    ASSERT_TRUE(folder.exists("plain/" + snapshot_name(n)))
        << records << " records: no " << snapshot_name(n);
    EXPECT_TRUE(folder.read_file("traced/" + snapshot_name(n)) ==
                folder.read_file("plain/" + snapshot_name(n)))
        << records << " records: snapshot " << snapshot_name(n) << " differs";
    ++compared;
  }
  EXPECT_GE(compared, 4) << records << " records";
  EXPECT_FALSE(folder.exists("plain/" + snapshot_name(compared + 1)))
      << records << " records: the untraced run took more snapshots";
}

TEST(UntracedListing, ShowsEveryScreenAsATracedRunDoes) {
  // Fewer rows than a screen, one more than the rows held back, and more than a 512 KiB block.
  for (const int records : {3, 31, 3000}) {
    ProgramFolder folder;
    folder.write_file("zjmail.txt", account_image("Ann", "Lee", "ann@x.org", "pw"));
    folder.write_file("sann@x.org", mailbox_of(records));
    // The inbox, a wrong choice that lists it again, then read by an id: a key for each match.
    const int matches = (records + 497) / 500;
    const std::string keys = splash_key() + sign_in("ann@x.org") + "2\n7\nk1\n2\n" +
                             std::string(static_cast<std::size_t>(matches), 'k') + log_out() +
                             exit_choice();
    const ProgramRun traced = folder.run(keys, {"--snapshots=traced"});
    folder.write_file("plain-keys", keys);
    const ProgramRun plain = folder.command({"--keys=plain-keys", "--snapshots=plain"}, "");
    ASSERT_EQ(traced.status, 1) << traced.error_output;
    EXPECT_EQ(plain.status, traced.status) << plain.error_output;
    const std::string last_row = std::to_string((records - 1) % 500);
    ASSERT_NE(traced.console_text().find("\n" + last_row + " "), std::string::npos);
    expect_same_snapshots(folder, records);
  }
}

}  // namespace
