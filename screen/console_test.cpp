#include "screen/console.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace screen {
namespace {

TEST(Console, WrapsAfterColumnEightyAndScrollsBelowTheLastRow) {
  Console c;
  c.write(std::string(85, 'a'));
  EXPECT_EQ(c.row_text(1), std::string(80, 'a'));
  EXPECT_EQ(c.row_text(2), "aaaaa");
  EXPECT_EQ(c.column(), 6);

  c.clear();
  for (int i = 1; i <= 31; ++i) c.write("line " + std::to_string(i) + "\n");
  // 31 lines and a final line feed: the first two have scrolled off the top.
  EXPECT_EQ(c.row_text(1), "line 3");
  EXPECT_EQ(c.row_text(29), "line 31");
  EXPECT_EQ(c.row_text(30), "");
  EXPECT_EQ(c.row(), 30);
}

// Rows of a listing, some long enough to wrap: `rows` of them, with how many lines they take.
std::pair<std::string, int> listing_rows(int rows) {
  std::string text;
  int lines = 0;
  for (int i = 0; i < rows; ++i) {
    const int length = i % 3 == 0 ? 100 : i % 7 == 0 ? 80 : 72;
    text += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + i % 26)) + "\n";
    lines += length / Console::kColumns + 1;
  }
  return {text, lines};
}

void expect_same_console(const Console& a, const Console& b, const std::string& name) {
  EXPECT_EQ(a.column(), b.column()) << name;
  EXPECT_EQ(a.row(), b.row()) << name;
  EXPECT_EQ(a.scrolled_rows(), b.scrolled_rows()) << name;
  for (int row = 1; row <= Console::kRows; ++row)
    for (int col = 1; col <= Console::kColumns; ++col) {
      const Cell& x = a.cells().at(col, row);
      const Cell& y = b.cells().at(col, row);
      ASSERT_TRUE(x.ch == y.ch && x.colour == y.colour)
          << name << ": the cell at column " << col << ", row " << row << " differs";
    }
}

// Lines passed over unseen leave the console as writing them would, once thirty rows follow:
// from the top of the screen and from part-way down, fewer than a screen of them or many more.
TEST(Console, PassedLinesThatScrollOffLeaveTheConsoleAsWrittenOnes) {
  const std::string tail = listing_rows(Console::kRows).first;
  for (const int before : {0, 4, 40})
    for (const int passed : {0, 1, 7, 29, 30, 31, 95}) {
      const std::string name = std::to_string(before) + " rows before, " +
                               std::to_string(passed) + " passed";
      const std::string prefix = "\n\n" + listing_rows(before).first;
      const auto [skipped, skipped_lines] = listing_rows(passed);
      Console written, passing;
      written.write(prefix + skipped + tail);
      passing.write(prefix);
      passing.pass_lines(skipped_lines);
      passing.write(tail);
      expect_same_console(written, passing, name);
    }
}

// Every control character after each count of plain ones, so that one falls at every place
// of the eight characters a run is searched by.
std::string controls_at_every_place() {
  std::string text;
  for (int before = 0; before <= 17; ++before)
    for (const char control : {'\n', '\t', '\r', '\b'}) text += std::string(before, 'k') + control;
  return text;
}

// A text written in one piece lands as it does a character at a time: runs of characters
// stop at the controls inside them, at the end of a row and at the last row's scroll, and
// characters below 14 that are no controls, or above 127, take a cell as any other.
TEST(Console, AWholeTextLandsAsItsCharactersOneByOne) {
  const std::string texts[] = {
      std::string(79, 'a') + "bc" + std::string(160, 'd') + "e",
      "ab\tcd\b\bef\rg\n" + std::string(85, 'x') + "\b\by\t\tz",
      std::string(2500, 'w') + "\n\n" + std::string(77, 'v') + "\t" + std::string(3, '\0'),
      controls_at_every_place(),
      std::string("abcdefg\x01hijklmn\x0c\x0b\x8d\x8e\xff\xf2qrstu\x7f\x80vwxyz\x0e\x1f") +
          std::string(5, '\0') + "0123456789abcdef\n",
  };
  for (const std::string& text : texts) {
    Console whole, one_by_one;
    whole.gotoxy(75, 25);
    one_by_one.gotoxy(75, 25);
    whole.write(text);
    for (const char c : text) one_by_one.write(std::string_view(&c, 1));
    EXPECT_EQ(whole.cursor_place(), one_by_one.cursor_place()) << text;
    EXPECT_EQ(whole.scrolled_rows(), one_by_one.scrolled_rows()) << text;
    for (int row = 1; row <= Console::kRows; ++row)
      for (int col = 1; col <= Console::kColumns; ++col)
        EXPECT_EQ(whole.cells().at(col, row).ch, one_by_one.cells().at(col, row).ch)
            << text << " at " << col << "," << row;
  }
}

TEST(Console, TabsStopAfterEveryEighthColumn) {
  struct Case {
    const char* text;
    int column;
  } cases[] = {
      {"\t", 9}, {"\t\t\t", 25}, {"abc\t", 9}, {"1234567\t", 9}, {"12345678\t", 17},
  };
  for (const auto& c : cases) {
    Console console;
    console.write(c.text);
    EXPECT_EQ(console.column(), c.column) << '"' << c.text << '"';
  }
  Console console;
  console.write(std::string(76, 'x') + "\t");
  EXPECT_EQ(console.row(), 2);
  EXPECT_EQ(console.column(), 1);
}

TEST(Console, GotoxyTakesRowsOneToTwentyFiveOnly) {
  Console c;
  c.gotoxy(42, 14);
  EXPECT_EQ(c.column(), 42);
  EXPECT_EQ(c.row(), 14);
  for (auto [col, row] : {std::pair{1, 26}, {0, 5}, {81, 5}, {5, 0}}) {
    c.gotoxy(col, row);
    EXPECT_EQ(c.column(), 42) << col << "," << row;
    EXPECT_EQ(c.row(), 14) << col << "," << row;
  }
}

TEST(Console, BackspaceBlanksThePreviousCellAcrossARowStart) {
  Console c;
  c.write(std::string(80, 'a') + "b");
  c.write("\b\b");
  EXPECT_EQ(c.row_text(1), std::string(79, 'a'));
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.column(), 80);
}

TEST(Console, RendersOnlyWrittenCellsOverTheGraphics) {
  Console c;
  Framebuffer picture;
  picture.bar(0, 0, 15, 15, kGreen);
  c.write(" \xDB");  // a blank, then a full block
  c.render(picture);
  EXPECT_EQ(picture.at(3, 8), kGreen);  // under the blank
  EXPECT_EQ(picture.at(11, 8), kLightGrey);
}

TEST(Console, ABoxDrawnOverTextCoversItAndKeepsWhatLiesOutside) {
  Console c;
  Framebuffer graphics;
  c.gotoxy(1, 2);
  c.write("\xDB\xDB\xDB");  // full blocks at pixels 0-23, 16-31
  // A box over the second cell's lower half only.
  c.burn_into(graphics, 8, 24, 15, 31);
  graphics.bar(8, 24, 15, 31, kWhite);
  Framebuffer picture = graphics;
  c.render(picture);
  EXPECT_EQ(picture.at(12, 28), kWhite);      // covered
  EXPECT_EQ(picture.at(12, 18), kLightGrey);  // the cell's upper half still shows
  EXPECT_EQ(picture.at(20, 28), kLightGrey);  // the next cell is untouched
  EXPECT_EQ(c.row_text(2), "\xDB \xDB");
}

}  // namespace
}  // namespace screen
