// The messages an output holds already, as --append finds them: only an export's own
// Message-IDs, and only in headers.

#include "export/present_ids.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace exporting {
namespace {

constexpr char kOurs[] = "<00000000000000ab.2@zjmail>";
constexpr MessageId kOursId{0xab, 2};

// The ids found in `text`, held as `holding`, through a file as the output reads one.
PresentIds ids_in(const std::string& text, Holding holding) {
  const int fd = ::memfd_create("present", 0);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  PresentIds ids;
  EXPECT_TRUE(read_present_ids(fd, holding, &ids).ok());
  ::close(fd);
  return ids;
}

TEST(PresentIds, OnlyAnExportsOwnIdsInHeadersCount) {
  const std::string ours = kOurs;
  struct Case {
    const char* name;
    std::string text;
    Holding holding;
    bool found;
  };
  const Case cases[] = {
      {"an mbox's message", "From a Tue\nSubject: x\nMessage-ID: " + ours + "\n\nbody\n",
       Holding::kMbox, true},
      {"after another message, any case, folded, CRLF",
       "From a\nSubject: y\n\nfirst\n\nFrom b\r\nmessage-id:\r\n  " + ours + "\r\n\r\n",
       Holding::kMbox, true},
      {"in a body", "From a\nSubject: x\n\nMessage-ID: " + ours + "\n", Holding::kMbox, false},
      {"in a body after a quoted From line", "From a\n\nline\n>From b\nMessage-ID: " + ours + "\n",
       Holding::kMbox, false},
      {"a Maildir file", "Subject: x\nMessage-ID: " + ours + "\n\nbody\n", Holding::kMessage, true},
      {"a Maildir file's body", "Subject: x\n\nMessage-ID: " + ours + "\n", Holding::kMessage,
       false},
      {"another's id", "From a\nMessage-ID: <00000000000000ab.2@elsewhere>\n\n", Holding::kMbox,
       false},
      {"capital hex", "From a\nMessage-ID: <00000000000000AB.2@zjmail>\n\n", Holding::kMbox, false},
      {"no copy number", "From a\nMessage-ID: <00000000000000ab.@zjmail>\n\n", Holding::kMbox,
       false},
  };
  for (const Case& c : cases) {
    const PresentIds ids = ids_in(c.text, c.holding);
    EXPECT_EQ(ids.contains(kOursId), c.found) << c.name;
    EXPECT_EQ(ids.empty(), !c.found) << c.name;
  }
}

TEST(PresentIds, ALineAcrossReadBlocksIsWhole) {
  // The id's line begins in the first 512 KiB block read and ends in the next.
  std::string text = "From a\nX-Pad: " + std::string(512 * 1024 - 30, 'p') + "\n";
  text += "Message-ID: " + std::string(kOurs) + "\n\n";
  EXPECT_TRUE(ids_in(text, Holding::kMbox).contains(kOursId));
}

}  // namespace
}  // namespace exporting
