/*
 * Checks that addresses come back from the arena both folded and as written, with the mark for
 * usable mailbox names, and that inbox names are built correctly up to the longest address. The
 * fields are all added before the first is read back.
 */
#include "check/addresses.h"

#include <gtest/gtest.h>

#include <string>

namespace checking {
namespace {

// An address field of 30 bytes holding `text`, zeros after it.
std::string field(const std::string& text) {
  std::string bytes(30, '\0');
  // Both lengths are cut to 30, so the field keeps its size; a text of 30 bytes leaves no
  // terminator.
  bytes.replace(0, std::min<std::size_t>(text.size(), 30), text.substr(0, 30));
  return bytes;
}

void add(Addresses& addresses, const std::string& bytes) {
  addresses.add(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The rows include a field without a terminator, cut to 29 bytes, text after a terminator, which
// is dropped, names that can be no mailbox file, and bytes above 0x7f, which folding leaves alone.
TEST(Addresses, EachIsKeptFoldedAndAsWrittenInRecordOrder) {
  struct Case {
    std::string field, written, folded;
    bool names_mailboxes;
  } const cases[] = {
      {field("ann@x.org"), "ann@x.org", "ann@x.org", true},
      {field("Ann@X.Org"), "Ann@X.Org", "ann@x.org", true},
      {field(std::string(30, 'Q')), std::string(29, 'Q'), std::string(29, 'q'), true},
      {field("ab") + "", "ab", "ab", true},
      {std::string("cd\0ef", 5) + std::string(25, '\0'), "cd", "cd", true},
      {field(""), "", "", false},
      {field(".."), "..", "..", false},
      {field("a/b"), "a/b", "a/b", false},
      {field("ZJMAIL.TXT"), "ZJMAIL.TXT", "zjmail.txt", false},
      {field("Zjmail lock"), "Zjmail lock", "zjmail lock", false},
      {field("\x8e\xc9@X"), "\x8e\xc9@X", "\x8e\xc9@x", true},
  };
  Addresses addresses;
  addresses.reserve(3);  // fewer than are added: room is only a hint
  for (const Case& c : cases) add(addresses, c.field);
  ASSERT_EQ(addresses.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Address a = addresses[i];
    EXPECT_EQ(a.written, cases[i].written) << i;
    EXPECT_EQ(a.folded, cases[i].folded) << i;
    EXPECT_EQ(a.names_mailboxes, cases[i].names_mailboxes) << i;
  }
}

TEST(Addresses, TheInboxIsSAndTheFoldedAddress) {
  char room[Addresses::kLongest + 2];
  EXPECT_EQ(inbox_of("ann@x.org", room), "sann@x.org");
  const std::string longest(Addresses::kLongest, 'z');
  // 1 + 29 characters, the most that `room` has to take.
  EXPECT_EQ(inbox_of(longest, room), "s" + longest);
}

}  // namespace
}  // namespace checking
