// The checker of terminal captures: what it expects of a trace's last screen, and that it
// notices a text that is not where it belongs.

#include "testing/screen_expectations.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

// Font 0 is the built-in 8x8 face: a text drawn at y sits on the row of y + 4.
Json text_at(int x, int y, const std::string& text) {
  return {{"op", "outtextxy"}, {"x", x}, {"y", y}, {"text", text}, {"font", 0}, {"size", 1}};
}
Json op(const std::string& name) { return {{"op", name}}; }
Json write(const std::string& text) { return {{"op", "write"}, {"text", text}}; }
// Columns and rows count from 1 here, while ExpectedText counts from 0: gotoxy(20, 15) puts text
// at row 14, column 19.
Json gotoxy(int col, int row) { return {{"op", "gotoxy"}, {"col", col}, {"row", row}}; }
Json bar(int left, int top, int right, int bottom) {
  return {{"op", "bar"}, {"left", left}, {"top", top}, {"right", right}, {"bottom", bottom}};
}

// One line a text, "c" for console and "d" for drawn, then row and column, so a single comparison
// also checks the number of texts and their order.
std::string placed(const std::vector<ExpectedText>& texts) {
  std::string out;
  for (const ExpectedText& t : texts)
    out += (t.source == TextSource::kConsole ? "c " : "d ") + std::to_string(t.row) + "," +
           std::to_string(t.column) + " " + t.text + "\n";
  return out;
}

struct Case {
  const char* name;
  std::vector<Json> trace;
  const char* expected;
};

TEST(ScreenExpectations, ListTheTextsOfTheLastScreenAtTheirCells) {
  // Cells are 8 by 16 pixels. Text at (100, 100) falls on row 104 / 16 = 6 and column 100 / 8 =
  // 12.5, rounded to 13. The six dots come to columns 48, 48, 49, 49, 50 and 51, so four remain.
  // The bar covers pixels 0 to 63, which are columns 0 to 7, and leaves "d beside" from column 8.
  // Eight line feeds from row 24 reach 32, three past the last row 29, so "up" moves from row 6 to
  // 3 and "off" from row 1 off the top.
  const Case cases[] = {
      {"console rows, tabs and a cleared screen",
       {write("gone"), op("clrscr"), gotoxy(20, 15), write("1. Login\n\t\tnext  word")},
       "c 14,19 1. Login\nc 15,16 next  word\n"},
      {"a text on the row of its middle, from the nearest cell",
       {op("initgraph"), text_at(100, 100, "Title"), text_at(-20, 460, "Edge")},
       "d 6,13 Title\nd 29,0 Edge\n"},
      {"a shadow counts once, at its last copy",
       {op("initgraph"), text_at(120, 90, "Mail"), text_at(123, 90, "Mail"),
        text_at(124, 91, "Mail")},
       "d 5,16 Mail\n"},
      {"dots 5 pixels apart",
       {op("initgraph"), text_at(380, 220, "."), text_at(385, 220, "."), text_at(390, 220, "."),
        text_at(395, 220, "."), text_at(400, 220, "."), text_at(405, 220, ".")},
       "d 14,48 .\nd 14,49 .\nd 14,50 .\nd 14,51 .\n"},
      {"a different text in the way moves the later one a row on",
       {op("initgraph"), text_at(50, 100, "1.Compose"), text_at(50, 106, "2.Inbox"),
        text_at(50, 94, "0.Up")},
       "d 6,6 1.Compose\nd 7,6 2.Inbox\nd 5,6 0.Up\n"},
      {"a bar hides the texts and the console text it touches",
       {op("initgraph"), gotoxy(1, 14), write("under and beside"), text_at(40, 200, "hidden"),
        text_at(200, 300, "kept"), bar(0, 200, 63, 240)},
       "c 13,8 d beside\nd 19,25 kept\n"},
      {"drawn texts scroll up with the console, and off the top",
       {op("initgraph"), text_at(0, 20, "off"), text_at(0, 100, "up"), gotoxy(1, 25),
        write("\n\n\n\n\n\n\n\nlast"), text_at(0, 100, "after")},
       "c 29,0 last\nd 3,0 up\nd 6,0 after\n"},
      {"no drawn texts once the graphics are closed or cleared",
       {op("initgraph"), text_at(0, 0, "a"), op("cleardevice"), text_at(0, 0, "b"),
        op("closegraph"), text_at(0, 0, "c"), write("console stays")},
       "c 0,0 console stays\n"},
  };
  // The texts here use font 0, which is built in, so no other font needs to be supplied.
  screen::FontSet fonts({});
  for (const Case& c : cases)
    EXPECT_EQ(placed(expected_texts(c.trace, fonts)), c.expected) << c.name;
}

TEST(ScreenExpectations, ACaptureMustShowEveryTextVerbatimAtItsPlace) {
  // "Login" is in cell 3 of its line though it starts at byte 7, as each box character is three
  // bytes in UTF-8. A capture may end before the last blank of "Title ", as the good one does, but
  // another character in that cell counts as misplaced.
  const std::vector<ExpectedText> expected = {{1, 3, "Login", TextSource::kConsole},
                                              {2, 0, "Title ", TextSource::kDrawn}};
  // Box-drawing characters take one cell each, as many bytes as they have.
  const std::vector<std::string> good = {"", "\u2551\u2551 Login", "Title"};
  EXPECT_TRUE(misplaced_texts(expected, good).empty());

  const struct {
    const char* name;
    std::vector<std::string> capture;
  } bad[] = {
      {"a row too low", {"", "", "\u2551\u2551 Login", "Title"}},
      {"a column off", {"", "\u2551\u2551  Login", "Title"}},
      {"a letter lost", {"", "\u2551\u2551 Logn", "Title"}},
      {"a line through a blank of the text", {"", "\u2551\u2551 Login", "Title\u2502"}},
      {"the capture too short", {""}},
  };
  for (const auto& c : bad) {
    const auto reasons = misplaced_texts(expected, c.capture);
    EXPECT_FALSE(reasons.empty()) << c.name;
  }
  // Only "Login" is spoiled, so one reason is expected. It counts from 1: row 1, column 3 become
  // "row 2, column 4".
  const auto reasons = misplaced_texts(expected, {"", "\u2551\u2551 Logn", "Title"});
  ASSERT_EQ(reasons.size(), 1u);
  EXPECT_NE(reasons[0].find("\"Login\" not at row 2, column 4"), std::string::npos) << reasons[0];
}

}  // namespace
