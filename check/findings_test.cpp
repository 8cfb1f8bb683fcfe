/*
 * Checks the text, the counts and the timing of what Findings hands to its sink. A Sunk keeps each
 * block as a separate string, so a test can compare the joined text or count the calls. The sink
 * made by into() refers to the Sunk, which must therefore live as long as lines can be handed on.
 */
#include "check/findings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace checking {
namespace {

struct Sunk {
  std::vector<std::string> blocks;
  std::string all() const {
    std::string text;
    for (const std::string& b : blocks) text += b;
    return text;
  }
};

Findings into(Sunk& sunk) {
  // Each block is copied, because flush() clears the buffer behind the view once the sink returns.
  return Findings([&](std::string_view lines) { sunk.blocks.emplace_back(lines); });
}

TEST(Findings, EachIsALineOfItsFileItsRecordAndItsWords) {
  Sunk sunk;
  Findings findings = into(sunk);
  findings.release();
  findings.fault("a.txt", {"it is ", "wrong"});
  // The number is above 2^32, so cutting it to 32 bits would show in the text.
  findings.record_fault("b.txt", 12345678901, {"the ", "field"});
  findings.record_note("b.txt", 3, {"odd"});
  findings.note("c.txt", {"none"});
  findings.flush();
  EXPECT_EQ(sunk.all(),
            "a.txt: it is wrong\n"
            "b.txt: record 12345678901: the field\n"
            "note: b.txt: record 3: odd\n"
            "note: c.txt: none\n");
  EXPECT_TRUE(findings.any_fault());
  EXPECT_EQ(findings.record_faults(), 1u);
}

TEST(Findings, NotesAloneAreNoFault) {
  Findings findings;
  findings.note("a", {"x"});
  findings.record_note("a", 1, {"y"});
  EXPECT_FALSE(findings.any_fault());
}

// Until released nothing is handed on, however much is found; after, blocks go as they fill.
TEST(Findings, LinesAreHeldUntilReleasedThenHandedOnInBlocks) {
  Sunk sunk;
  Findings findings = into(sunk);
  const std::string words(100, 'w');
  for (int i = 0; i < 2000; ++i) findings.record_note("f", i, {words});
  EXPECT_TRUE(sunk.blocks.empty());
  findings.release();
  const std::size_t handed = sunk.blocks.size();
  // A line is 119 bytes plus its number's digits, so 2000 of them make 244890 bytes, over three
  // blocks' worth; flush() hands on the whole buffer in one call.
  EXPECT_EQ(handed, 1u);
  for (int i = 0; i < 2000; ++i) findings.record_note("f", i, {words});
  EXPECT_GT(sunk.blocks.size(), handed);
  findings.flush();
  const std::string all = sunk.all();
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4000);
  EXPECT_TRUE(all.starts_with("note: f: record 0: " + words + "\n"));
  EXPECT_TRUE(all.ends_with("note: f: record 1999: " + words + "\n"));
}

TEST(Findings, OnlyWhatARepairMayDoIsKept) {
  Findings findings;  // no sink: no lines at all
  findings.fault("Tempzj", {"left"}, Repair::kRemove);
  findings.fault("x", {"no repair"});
  findings.fault("zjmail.txt", {"torn"}, Repair::kCutTail, 107);
  findings.flush();
  // The fault with the default Repair::kNone is counted but not stored; the others are stored even
  // though no line is written.
  ASSERT_EQ(findings.repairable().size(), 2u);
  EXPECT_EQ(findings.repairable()[0].file, "Tempzj");
  EXPECT_EQ(findings.repairable()[0].repair, Repair::kRemove);
  EXPECT_EQ(findings.repairable()[1].file, "zjmail.txt");
  EXPECT_EQ(findings.repairable()[1].value, 107u);
}

}  // namespace
}  // namespace checking
