/*
 * Works out from a trace which texts should stand on the final screen and in which cells, and
 * checks a captured screen against them. The records go through a replay that keeps two layers,
 * the console's cells and the texts drawn in graphics mode. They have to be applied in order from
 * the start, since clears, scrolls and bars act on what earlier records left. Rows and columns
 * count from 0 here, but from 1 in the Console's calls and in the reported reasons.
 */
#include "testing/screen_expectations.h"

#include <algorithm>

#include "screen/console.h"
#include "screen/cp437.h"
#include "screen/utf8.h"

namespace testing_support {
namespace {

constexpr int kColumns = screen::Console::kColumns, kRows = screen::Console::kRows;
constexpr int kCellWidth = screen::Framebuffer::kWidth / kColumns;
constexpr int kCellHeight = screen::Framebuffer::kHeight / kRows;

// A drawn text in its cell, with the pixel height y it was drawn at, by which two texts landing in
// the same row are told apart. Ranges are half open: a text in columns 3 to 5 ends at 6 and does
// not overlap one that starts there.
struct Placed {
  int row, column, y;
  std::string text;
  int end() const { return column + static_cast<int>(text.size()); }
  bool overlaps(int other_row, int first, int last) const {
    return row == other_row && column < last && first < end();
  }
};

// The drawn texts of the open graphics screen, in cells.
class DrawnTexts {
 public:
  void clear() { placed_.clear(); }

  void place(int x, int y, int height_px, std::string text) {
    // At most one row's width, so that kColumns - length below is never negative.
    text = text.substr(0, kColumns);
    // The row is the one that holds the text's vertical middle, so a text drawn across a cell
    // border goes to the row with its centre.
    const int middle = height_px > 0 ? (2 * y + height_px) / 2 : y + kCellHeight / 2;
    if (text.empty() || middle < 0 || middle >= screen::Framebuffer::kHeight) return;
    const int length = static_cast<int>(text.size());
    // Rounds x to the nearest column, then moves the text left if it would pass the edge. With
    // cells 8 pixels wide, x = 11 gives column 1 and x = 12 column 2.
    const int column = std::clamp((x + kCellWidth / 2) / kCellWidth, 0, kColumns - length);
    // The same text drawn again over itself replaces the old entry. This must come before
    // free_row, which would otherwise find the old copy in the way.
    std::erase_if(placed_, [&](const Placed& p) {
      return p.text == text && p.overlaps(middle / kCellHeight, column, column + length);
    });
    const int row = free_row(middle / kCellHeight, column, column + length, y);
    placed_.push_back({row, column, y, std::move(text)});
  }

  // A bar hides every text it touches.
  void cover(int left, int top, int right, int bottom) {
    // The corners may come in either order.
    const int first = std::clamp(std::min(left, right) / kCellWidth, 0, kColumns - 1);
    const int last = std::clamp(std::max(left, right) / kCellWidth, 0, kColumns - 1);
    const int top_row = std::clamp(std::min(top, bottom) / kCellHeight, 0, kRows - 1);
    const int bottom_row = std::clamp(std::max(top, bottom) / kCellHeight, 0, kRows - 1);
    std::erase_if(placed_, [&](const Placed& p) {
      return p.row >= top_row && p.row <= bottom_row && p.column <= last && first < p.end();
    });
  }

  // The screen scrolled up: texts move with it, and those whose row leaves the top are gone.
  void scroll(int rows) {
    for (Placed& p : placed_) {
      p.row -= rows;
      // y moves along with the row, so that texts drawn later are still compared with it at the
      // right height.
      p.y -= rows * kCellHeight;
    }
    std::erase_if(placed_, [](const Placed& p) { return p.row < 0; });
  }

  const std::vector<Placed>& placed() const { return placed_; }

 private:
  // The leftmost different text in the way decides: drawn at the same height, the new text
  // goes over it; higher or lower, the new text moves one row on, away from it, if it can.
  int free_row(int row, int first, int last, int y) const {
    const Placed* in_way = nullptr;
    for (const Placed& p : placed_)
      if (p.overlaps(row, first, last) && (!in_way || p.column < in_way->column)) in_way = &p;
    if (!in_way || in_way->y == y) return row;
    // A new text at y = 30 that meets one at y = 24 tries the row below. If that row is taken or
    // off the screen, it stays and shares the row.
    const int next = row + (y > in_way->y ? 1 : -1);
    const bool taken = std::any_of(placed_.begin(), placed_.end(),
                                   [&](const Placed& p) { return p.overlaps(next, first, last); });
    return next >= 0 && next < kRows && !taken ? next : row;
  }

  std::vector<Placed> placed_;
};

// The state of the screen as the trace leaves it.
struct Replay {
  screen::Console console;
  DrawnTexts drawn;
  bool graphics_open = false;
  // The console's scroll count as of the last write; only the difference since then moves the
  // drawn texts.
  std::int64_t scrolls_seen = 0;

  void apply(const Json& r, screen::FontSet& fonts) {
    const std::string op = r["op"];
    // The tests are not exclusive: initgraph empties both layers and opens the graphics,
    // cleardevice empties only the drawn texts, clrscr only the console.
    if (op == "initgraph" || op == "closegraph" || op == "cleardevice") drawn.clear();
    if (op == "initgraph" || op == "clrscr") console.clear();
    if (op == "initgraph") graphics_open = true;
    if (op == "closegraph") graphics_open = false;
    if (op == "gotoxy") console.gotoxy(r["col"], r["row"]);
    if (op == "write" || op == "echo") {
      console.write(trace_bytes(r["text"]));
      drawn.scroll(static_cast<int>(console.scrolled_rows() - scrolls_seen));
      scrolls_seen = console.scrolled_rows();
    }
    if (op == "bar" && graphics_open) bar(r["left"], r["top"], r["right"], r["bottom"]);
    if (op == "outtextxy" && graphics_open) {
      const std::string text = trace_bytes(r["text"]);
      drawn.place(r["x"], r["y"], fonts.select(r["font"], r["size"]).height(), text);
    }
  }

  void bar(int left, int top, int right, int bottom) {
    // The picture is dropped on return, so burn_into matters here only for what it changes in the
    // console.
    screen::Framebuffer scratch;
    console.burn_into(scratch, left, top, right, bottom);
    drawn.cover(left, top, right, bottom);
  }
};

std::u32string shown(const std::string& bytes) {
  std::u32string out;
  // One character for each byte, so a position in the string is also a column offset. The cast
  // keeps bytes above 0x7F from turning negative where char is signed.
  for (const char b : bytes) out += screen::cp437_to_unicode(static_cast<std::uint8_t>(b));
  return out;
}

// A drawn text shows only in the cells the console never wrote: one piece for each run of them.
// The console's own text is expected in the rest.
void add_drawn(const screen::ConsoleCells& console, const Placed& p,
               std::vector<ExpectedText>& expected) {
  const int size = static_cast<int>(p.text.size());
  // Runs one step past the text so that a piece reaching its end is closed too. "ABCDE" at column
  // 10, with the console written in column 12, gives "AB" at 10 and "DE" at 13.
  for (int i = 0, start = -1; i <= size; ++i) {
    const int column = p.column + i;
    const bool free = i < size && column < kColumns && console.at(column + 1, p.row + 1).ch == 0;
    if (free && start < 0) start = i;
    if (free || start < 0) continue;
    expected.push_back(
        {p.row, p.column + start, p.text.substr(start, i - start), TextSource::kDrawn});
    start = -1;
  }
}

}  // namespace

std::vector<ExpectedText> expected_texts(const std::vector<Json>& trace, screen::FontSet& fonts) {
  Replay replay;
  for (const Json& r : trace) replay.apply(r, fonts);
  std::vector<ExpectedText> expected;
  for (int row = 1; row <= kRows; ++row) {
    const std::string text = replay.console.row_text(row);
    // Leading blanks are not expected, only skipped: a row holding "   OK" gives "OK" at column 3.
    // Blanks between words stay part of the text.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    expected.push_back(
        {row - 1, static_cast<int>(first), text.substr(first), TextSource::kConsole});
  }
  // After closegraph no drawn text is expected, only the console's rows.
  if (replay.graphics_open)
    for (const Placed& p : replay.drawn.placed()) add_drawn(replay.console.cells(), p, expected);
  return expected;
}

// Gives one reason for each expected text that is not in its place, so an empty result means that
// all were found. Other text in the capture is not reported.
std::vector<std::string> misplaced_texts(const std::vector<ExpectedText>& expected,
                                         const std::vector<std::string>& capture) {
  std::vector<std::u32string> rows;
  for (const std::string& line : capture) {
    std::u32string row = screen::code_points(line);
    // Padding to the full width keeps e.column inside the row when the captured line lost its
    // trailing blanks.
    row.resize(std::max<std::size_t>(row.size(), kColumns), U' ');
    rows.push_back(row);
  }
  // Rows that the capture lacks count as blank, so a text expected there is reported and the index
  // stays in range.
  rows.resize(kRows, std::u32string(kColumns, U' '));
  std::vector<std::string> reasons;
  for (const ExpectedText& e : expected) {
    const std::u32string text = shown(e.text);
    if (rows[e.row].compare(e.column, text.size(), text) == 0) continue;
    reasons.push_back(std::string(e.source == TextSource::kConsole ? "console" : "drawn") +
                      " text \"" + screen::utf8_from(text) + "\" not at row " +
                      std::to_string(e.row + 1) + ", column " + std::to_string(e.column + 1) +
                      "; that row shows \"" + screen::utf8_from(rows[e.row]) + "\"");
  }
  return reasons;
}

std::string shown_as_utf8(const std::string& bytes) { return screen::utf8_from(shown(bytes)); }

}  // namespace testing_support
