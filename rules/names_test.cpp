/*
 * Checks how addresses become file names and which names may be a mailbox's. The tables go through
 * address_file_name, mailbox_file and is_mailbox_file_name; no file is opened.
 */
#include "rules/names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/names.h"

namespace rules {
namespace {

TEST(Names, AddressNamesAreFoldedOrRefused) {
  using namespace std::string_literals;
  struct Case {
    // A std::string, not a char pointer, so that the address with a NUL inside reaches the
    // function whole.
    std::string address;
    std::optional<std::string> name;
  };
  // Only "." and ".." themselves are refused, so "..." and ".hidden" pass, while a slash is
  // refused wherever it stands.
  const Case cases[] = {
      {"ann.lee@home", "ann.lee@home"},
      {"Ann.LEE@Home", "ann.lee@home"},
      {"sAnn@X.Y", "sann@x.y"},
      {"z\x8e@a.b", "z\x8e@a.b"},  // only ASCII letters fold; other bytes stay as typed
      {"...", "..."},
      {".hidden", ".hidden"},
      {"", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"../zjmail.txt", std::nullopt},
      {"a/b", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"a\0b"s, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(address_file_name(c.address), c.name) << "address \"" << c.address << '"';
  }
}

TEST(Names, FixedNamesAreSafe) {
  for (const char* name : {"zjmail.txt", "remacc.txt", "Tempzj"}) {
    EXPECT_TRUE(files::is_safe_name(name)) << name;
  }
}

// A folded name is a mailbox file name exactly when mailbox_file gives it.
TEST(Names, MailboxFileNamesAreThoseMailboxFileGives) {
  using namespace std::string_literals;
  // Each name is in small letters already, which the second check in the loop relies on. "zjmail
  // lock" falls to the reserved prefix, blank included; "zjmail" has no blank, and
  // "zjmail.txt.old" only begins like an own name, so both are allowed.
  const std::string names[] = {"ann@x.org",
                               "sann@x.org",
                               "",
                               ".",
                               "..",
                               "...",
                               "a/b",
                               "a\0b"s,
                               "zjmail.txt",
                               "remacc.txt",
                               "tempzj",
                               "zjmail lock",
                               "zjmail orphans",
                               "zjmail",
                               "zjmail.txt.old",
                               "szjmail.txt",
                               "s"};
  for (const std::string& name : names) {
    EXPECT_EQ(is_mailbox_file_name(name), mailbox_file(name).has_value()) << '"' << name << '"';
    EXPECT_EQ(mailbox_file(name).value_or(name), name) << "already folded: " << name;
  }
  // The loop only shows that the two functions agree; these two lines fix what the answer is.
  EXPECT_FALSE(is_mailbox_file_name("tempzj"));
  EXPECT_TRUE(is_mailbox_file_name("zjmail"));
}

}  // namespace
}  // namespace rules
