/*
 * Checks parse_admin_file on text alone, without a file: one table of texts with the password and
 * limit they must give, and one list of texts that must set an error.
 */
#include "service/admin_file.h"

#include <gtest/gtest.h>

namespace service {
namespace {

// Covers both line ends, a last line without one, blanks within the password, the default limit
// when no setting is given, and the longest password, 19 characters.
TEST(AdminFile, TheFirstLineIsThePasswordAndTheRestSettings) {
  const struct {
    const char* text;
    const char* password;
    std::uint64_t limit;
  } good[] = {
      {"wizard", "wizard", folder::kDefaultMailboxLimit},
      {"wizard\n", "wizard", folder::kDefaultMailboxLimit},
      {"wiz ard\r\n\n# a comment\nmailbox-limit=1000\n", "wiz ard", 1000},
      {"w\nmailbox-limit=8K", "w", 8 << 10},
      {"w\nmailbox-limit=2M\n", "w", 2 << 20},
      {"1234567890123456789\n", "1234567890123456789", folder::kDefaultMailboxLimit},
  };
  for (const auto& c : good) {
    const AdminFile file = parse_admin_file(c.text);
    EXPECT_EQ(file.error, "") << c.text;
    EXPECT_EQ(file.rules.admin_password, c.password) << c.text;
    EXPECT_EQ(file.rules.mailbox_limit_bytes, c.limit) << c.text;
  }
}

// The refused texts lie just past the rules: a password of 20 characters, a limit of 0, a unit
// other than K or M, and a blank before the key.
TEST(AdminFile, AFileThatCannotBeMeantIsRefused) {
  for (const char* text :
       {"", "\nwizard", "12345678901234567890", "w\nmailbox-limit=", "w\nmailbox-limit=0",
        "w\nmailbox-limit=-5", "w\nmailbox-limit=5G", "w\nmailbox-limit=99999999999999999999",
        "w\nlimit=5", "w\n mailbox-limit=5"}) {
    EXPECT_NE(parse_admin_file(text).error, "") << text;
  }
}

}  // namespace
}  // namespace service
