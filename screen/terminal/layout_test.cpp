/*
 * Checks the terminal's 80x30 character layout by building scenes from drawing operations and
 * console cells and reading back characters, colours and the cursor. The fixture's helpers append
 * to one drawing in call order, which matters because a bar hides what came before it, and each
 * reading lays the whole scene out afresh. The last two tests go through a Device instead, so that
 * scrolling and Backspace shape the scene. Expected positions follow from cells 8 pixels wide and
 * 16 high: x / 8 is the column and y / 16 the row, both from 0.
 */
#include "screen/terminal/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/device.h"
#include "screen/headless_backend.h"

namespace screen {
namespace {

// Box-drawing characters take several bytes in UTF-8, so std::string(n, c) cannot repeat them.
std::string repeat(const std::string& s, int times) {
  std::string out;
  while (times-- > 0) out += s;
  return out;
}

// Builds a scene the way the screens draw one, and reads back what the terminal shows.
class LayoutTest : public ::testing::Test {
 protected:
  void rectangle(int left, int top, int right, int bottom, Colour c = kWhite) {
    drawing_.push_back({DrawOp::Kind::kRectangle, left, top, right, bottom, c, ""});
  }
  void line(int x1, int y1, int x2, int y2, Colour c = kGreen) {
    drawing_.push_back({DrawOp::Kind::kLine, x1, y1, x2, y2, c, ""});
  }
  void bar(int left, int top, int right, int bottom, Colour c) {
    drawing_.push_back({DrawOp::Kind::kBar, left, top, right, bottom, c, ""});
  }
  // Text of a face `height_px` high whose characters are `advance_px` wide.
  void text(int x, int y, const std::string& s, Colour c, int height_px = 8, int advance_px = 8) {
    // Counts bytes, so the box is right only for text of one byte a character.
    const int width = advance_px * static_cast<int>(s.size());
    drawing_.push_back({DrawOp::Kind::kText, x, y, x + width, y + height_px, c, s});
  }
  // Console text at a 1-based column and row.
  void write(int column, int row, const std::string& s, Colour c = kLightGrey) {
    // Each byte is stored as a code page 437 code, blanks included, which marks their cells as
    // written. The cursor does not move and nothing wraps.
    for (std::size_t i = 0; i < s.size(); ++i)
      console_.at(column + static_cast<int>(i), row) = {static_cast<std::uint8_t>(s[i]), c};
  }
  // Sides at x 50 and 54 share column 6, and 586 and 590 share column 73. The tops fall in rows 1
  // and 2 and the bottoms in rows 4 and 5, yet one double frame is expected, on the inner
  // rectangle's rows 2 and 4.
  void title_box(int title_x, const std::string& title) {
    rectangle(50, 30, 590, 80);
    rectangle(54, 34, 586, 76);
    text(title_x, 30, title, kGreen, 40, 20);
  }

  // Uses a new layout each time, so a test may extend or clear the drawing between two readings.
  TerminalGrid grid() const {
    return lay_out_terminal({graphics_open_, picture_, console_, drawing_});
  }
  // A find in this string gives a byte offset, which equals the column only while all before the
  // match is ASCII.
  std::string row(int r) const { return terminal_row_utf8(grid(), r); }
  // Where `s` starts on row `r`, or npos; columns count characters, not bytes.
  std::size_t column_of(int r, const std::u32string& s) const {
    std::u32string line;
    const TerminalGrid g = grid();
    for (int c = 0; c < TerminalGrid::kColumns; ++c) line += g.at(c, r).ch;
    return line.find(s);
  }

  bool graphics_open_ = true;
  Framebuffer picture_;
  ConsoleCells console_;
  std::vector<DrawOp> drawing_;
};

TEST_F(LayoutTest, TitleBoxIsADoubleFrameWithItsTitleInside) {
  title_box(100, "New User Registration");
  EXPECT_EQ(row(1), std::string(80, ' '));
  EXPECT_EQ(row(2), std::string(6, ' ') + "╔" + repeat("═", 66) + "╗" + std::string(6, ' '));
  EXPECT_EQ(column_of(3, U"║"), 6u);
  EXPECT_EQ(column_of(3, U"New User Registration"), 13u);  // (100 + 4) / 8
  EXPECT_EQ(grid().at(13, 3).foreground, kGreen);
  EXPECT_EQ(grid().at(6, 3).foreground, kWhite);
  EXPECT_EQ(column_of(4, U"╚═"), 6u);
  EXPECT_EQ(column_of(4, U"═╝"), 72u);
  EXPECT_EQ(row(5), std::string(80, ' '));
}

// The outer frame spans columns 0 to 79 and the inner one 1 to 78, but both tops lie in row 0 and
// both bottoms in row 29. Those runs are therefore double while the uprights stay single, which
// gives ╤ and ╧ where an upright meets them.
TEST_F(LayoutTest, FramesJoinWhereTheyMeet) {
  rectangle(2, 2, 638, 478, kGreen);
  line(2, 2, 12, 12);
  rectangle(12, 12, 628, 468, kGreen);
  line(320, 12, 320, 468);  // splits the inner frame
  line(12, 240, 628, 240);  // and crosses that split
  const TerminalGrid g = grid();
  EXPECT_EQ(g.at(0, 0).ch, U'┌');
  EXPECT_EQ(g.at(1, 0).ch, U'╤') << "inner corner under the outer top, both in row 0";
  EXPECT_EQ(g.at(40, 0).ch, U'╤');
  EXPECT_EQ(g.at(40, 15).ch, U'┼');
  EXPECT_EQ(g.at(1, 15).ch, U'├');
  EXPECT_EQ(g.at(78, 15).ch, U'┤');
  EXPECT_EQ(g.at(0, 15).ch, U'│');
  EXPECT_EQ(g.at(79, 29).ch, U'┘');
  EXPECT_EQ(g.at(40, 29).ch, U'╧');
  EXPECT_EQ(g.at(0, 15).foreground, kGreen);
}

TEST_F(LayoutTest, LinesAtAnAngle) {
  line(100, 100, 200, 300);  // two pixels down for one across: 45 degrees in cells
  line(300, 300, 400, 200);
  line(496, 100, 500, 104);  // within one cell: left out
  const TerminalGrid g = grid();
  EXPECT_EQ(g.at(12, 6).ch, U'╲');
  EXPECT_EQ(g.at(25, 18).ch, U'╲');
  EXPECT_EQ(g.at(37, 18).ch, U'╱');
  EXPECT_EQ(g.at(50, 12).ch, U'╱');
  EXPECT_EQ(g.at(62, 6).ch, U' ');
}

// The opening animation grows its lines a pixel or two a step, partly as single points.
TEST_F(LayoutTest, GrowingLinesShowAsTheyGrow) {
  auto step = [&](int k) {
    line(50, 150, 50 + 2 * k, 150);
    line(52, 152, 52 + 2 * k, 152);
    line(100, 100 + k, 100, 100 + k);
    line(102, 102 + k, 102, 102 + k);
  };
  // At k = 40 the level lines end at x 130 and 132, in column 16, and the uprights at y 140 and
  // 142, in row 8.
  for (int k = 0; k <= 40; ++k) step(k);
  TerminalGrid g = grid();
  EXPECT_EQ(column_of(9, U"══════════"), 6u) << row(9);
  EXPECT_EQ(g.at(17, 9).ch, U' ') << "not yet grown that far: " << row(9);
  EXPECT_EQ(g.at(12, 6).ch, U'║');
  EXPECT_EQ(g.at(12, 8).ch, U'║');
  EXPECT_EQ(g.at(12, 10).ch, U' ') << "the upright has not reached row 10";
  // By k = 200 the level lines reach x 452, column 56, and the uprights y 302, row 18, so the two
  // pairs now cross at column 12, row 9.
  for (int k = 41; k <= 200; ++k) step(k);
  g = grid();
  EXPECT_EQ(g.at(12, 9).ch, U'╬') << row(9);
  EXPECT_EQ(g.at(12, 18).ch, U'║');
  EXPECT_EQ(g.at(56, 9).ch, U'═');
  EXPECT_EQ(g.at(57, 9).ch, U' ');
}

TEST_F(LayoutTest, FirstPointOfALineShowsAsADot) {
  line(100, 100, 100, 100);
  EXPECT_EQ(grid().at(12, 6).ch, U'·');
}

// The bar covers columns 25 to 57 and rows 12 to 17. "Enter Email ID" starts at column 19, so only
// "Enter " lies left of the bar and survives.
TEST_F(LayoutTest, BarTakesItsCellsAndShowsTheTextDrawnOverIt) {
  text(150, 200, "Enter Email ID", kLightCyan);
  line(200, 230, 460, 230, kLightCyan);
  bar(200, 200, 460, 285, kWhite);
  text(220, 220, "Loading Please Wait", kBlack);
  // Six dots show as four: 380 and 385 both land in column 48, 390 and 395 in 49, then 400 in 50
  // and 405 in 51.
  for (int x : {380, 385, 390, 395, 400, 405}) text(x, 220, ".", kBlack);
  write(42, 16, "ada@zj");
  const TerminalGrid g = grid();
  EXPECT_EQ(g.at(25, 12).background, kWhite);
  EXPECT_EQ(g.at(57, 17).background, kWhite);
  EXPECT_EQ(g.at(24, 12).background, kBlack);
  EXPECT_EQ(g.at(58, 17).background, kBlack);
  EXPECT_EQ(column_of(14, U"Loading Please Wait ...."), 28u) << row(14);
  EXPECT_EQ(g.at(28, 14).foreground, kBlack);
  EXPECT_EQ(g.at(28, 14).background, kWhite);
  EXPECT_EQ(column_of(12, U"Enter"), 19u) << "the part left of the bar stays: " << row(12);
  EXPECT_EQ(column_of(12, U"Enter Ema"), std::u32string::npos) << row(12);
  EXPECT_EQ(g.at(30, 14).ch, U'a') << "the bar hides the line under it";
  EXPECT_EQ(g.at(41, 15), (TerminalCell{U'a', kLightGrey, kBlack}))
      << "console text stays readable";
  EXPECT_EQ(g.at(40, 15).background, kWhite);
}

// The drawn text fills columns 19 to 32 of row 13. Console letters replace columns 20, 21, 24 and
// 26, and the written blank at 25 hides the E of "Email".
TEST_F(LayoutTest, ConsoleTextWinsOverTextOfTheDrawingOnItsRow) {
  text(150, 200, "Enter Email ID", kLightCyan, 17, 10);
  rectangle(320, 200, 550, 230, kLightCyan);
  write(21, 14, "xx", kYellow);
  write(25, 14, "Q R", kYellow);  // its blank hides the drawing's text, as its letters do
  write(42, 14, "someone@zj");
  const TerminalGrid g = grid();
  EXPECT_EQ(column_of(13, U"ExxerQ Rail ID"), 19u) << row(13);
  EXPECT_EQ(g.at(20, 13).foreground, kYellow);
  EXPECT_EQ(g.at(19, 13).foreground, kLightCyan);
  EXPECT_EQ(g.at(22, 13).foreground, kLightCyan) << "a cell between that the console never wrote";
  EXPECT_EQ(column_of(13, U"│someone@zj"), 40u) << row(13);
  EXPECT_EQ(column_of(12, U"┌───"), 40u) << row(12);
}

// Console output that has scrolled up over a frame, as a form asked again and again does.
TEST_F(LayoutTest, FramesStayOutOfTheGapsOfConsoleText) {
  title_box(100, "New User Registration");
  write(25, 3, "Email ID Already Exists.....");
  write(25, 5, "Enter Email ID:pw");
  // The message fills columns 24 to 51, leaving 17 cells of frame before it and 21 after. Its
  // single blanks are within the two-cell word gap, so no ═ shows between the words.
  EXPECT_EQ(row(2), std::string(6, ' ') + "╔" + repeat("═", 17) + "Email ID Already Exists....." +
                        repeat("═", 21) + "╗" + std::string(6, ' '));
  EXPECT_EQ(row(4), std::string(6, ' ') + "╚" + repeat("═", 17) + "Enter Email ID:pw" +
                        repeat("═", 32) + "╝" + std::string(6, ' '));
}

TEST_F(LayoutTest, TextNearTheRightEdgeIsShiftedToFit) {
  struct Case {
    const char* name;
    int x;
    std::string text;
    std::size_t column;
  } cases[] = {
      {"fits as drawn", 560, "0123456789", 70},
      {"runs past the edge", 600, "0123456789", 70},
      {"starts off the screen", 700, "abc", 77},
      {"starts left of the screen", -30, "abc", 0},
      {"longer than a row", 0, std::string(90, 'w'), 0},
  };
  for (const Case& c : cases) {
    drawing_.clear();
    text(c.x, 100, c.text, kWhite);
    // A row holds 80 characters, so the 90-letter case can show only its first 80.
    const std::string shown = c.text.substr(0, 80);
    EXPECT_EQ(row(6).find(shown), c.column) << c.name << ": " << row(6);
  }
}

// The first two copies round to column 15 and the last to 16, so an earlier copy left in place
// would show a stray letter beside the title.
TEST_F(LayoutTest, TextRedrawnAsItsOwnShadowShowsOnce) {
  text(120, 90, "Mail Server ", kGreen, 64, 30);
  text(123, 90, "Mail Server ", kGreen, 64, 30);
  text(124, 92, "Mail Server ", kWhite, 64, 30);
  EXPECT_EQ(row(7), std::string(16, ' ') + "Mail Server " + std::string(52, ' '));
  EXPECT_EQ(grid().at(16, 7).foreground, kWhite);
}

// The middles of the three lines are at y 353, 368 and 383, in rows 22, 23 and 23, so the third
// has to move down to row 24.
TEST_F(LayoutTest, LinesOfSmallPrintCloserThanARowKeepApart) {
  const char* lines[] = {"Are You Want To Sure", "Your Account Went", "Please Enter Any Key"};
  for (int i = 0; i < 3; ++i) text(50, 345 + 15 * i, lines[i], kLightCyan, 16, 9);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(row(22 + i).find(lines[i]), 6u) << "line " << i << ": " << row(22 + i);
}

TEST_F(LayoutTest, ClosedGraphicsShowOnlyTheConsole) {
  title_box(100, "New User Registration");
  bar(0, 0, 639, 479, kWhite);
  write(1, 1, "caf\x82");  // code page 437
  graphics_open_ = false;
  const TerminalGrid g = grid();
  EXPECT_EQ(row(0), "café" + std::string(76, ' '));
  for (int r = 1; r < TerminalGrid::kRows; ++r) EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(g.at(40, 20).background, kBlack);
}

TEST_F(LayoutTest, CursorFollowsTheConsole) {
  console_.cursor_column = 42;
  console_.cursor_row = 14;
  EXPECT_EQ(grid().cursor_column, 41);
  EXPECT_EQ(grid().cursor_row, 13);
  // Column 81 would be 80 counted from 0, one past the grid, so it is clamped to 79.
  console_.cursor_column = 81;  // just after writing to the last column
  EXPECT_EQ(grid().cursor_column, 79);
}

// The device's scene of a screen that scrolled, as the terminal lays it out.
class LaidOut : public HeadlessBackend {
 public:
  LaidOut() : HeadlessBackend("") {}
  // Keeps just the latest scene laid out, so a test reads the grid after its last call on the
  // device.
  void present(const Scene& scene) override { grid = lay_out_terminal(scene); }
  TerminalGrid grid;
};

TEST(TerminalScroll, FramesAndTextsThatScrollOffTheTopAreGone) {
  LaidOut terminal;
  Device device(terminal, DeviceOptions{});
  device.initgraph();
  device.setcolor(kWhite);
  device.rectangle(50, 30, 590, 80);
  device.rectangle(54, 34, 586, 76);
  device.settextstyle(0, 0, 1);
  device.outtextxy(130, 50, "All User Information");
  device.outtextxy(130, 300, "Still Here");  // row 19, row 6 once scrolled
  std::string rows = "\n\n\n\n\n\n";
  for (int i = 1; i <= 36; ++i) rows += "row " + std::to_string(i) + "\n";
  device.write(rows);  // 42 line feeds from row 1: the screen scrolls 13 rows
  device.delay(0);
  const std::string shown = terminal_grid_utf8(terminal.grid);
  EXPECT_EQ(shown.find("All User"), std::string::npos) << shown;
  for (const char* frame : {"═", "║", "╔", "╗", "╚", "╝", "─", "│"})
    EXPECT_EQ(shown.find(frame), std::string::npos) << frame << "\n" << shown;
  EXPECT_EQ(terminal_row_utf8(terminal.grid, 6).find("Still Here"), 16u) << shown;
  // "row 36" is written on console row 42. Thirteen rows of scrolling bring it to row 29, index
  // 28, above the empty line the last line feed opened.
  EXPECT_EQ(terminal_row_utf8(terminal.grid, 28).substr(0, 6), "row 36");
}

// A line typed over a title, as a message's body runs over the banner's row: the console's blanks
// hide the title as its letters do, and the cells after the line, which it never wrote, show it;
// a character taken back with Backspace is no longer written.
TEST(TerminalConsole, TheConsolesBlanksHideTheTitleUnderThem) {
  LaidOut terminal;
  Device device(terminal, DeviceOptions{});
  device.initgraph();
  device.settextstyle(0, 0, 1);
  device.outtextxy(0, 300, std::string(80, 'M'));  // row 19
  device.gotoxy(1, 20);
  device.write("the quick brown fox jumps over it  x\b");
  device.delay(0);
  // The sentence and its two blanks fill columns 0 to 34. The x at column 35 was taken back, so
  // the title's M shows there and in the 44 cells after it.
  EXPECT_EQ(terminal_row_utf8(terminal.grid, 19),
            "the quick brown fox jumps over it  M" + std::string(44, 'M'));
}

}  // namespace
}  // namespace screen
