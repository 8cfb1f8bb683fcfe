#include "screen/terminal/strokes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "screen/framebuffer.h"
#include "screen/terminal/box_chars.h"

namespace screen {
namespace {

constexpr int kWidth = Framebuffer::kWidth, kHeight = Framebuffer::kHeight;
constexpr int kColumns = TerminalGrid::kColumns;
constexpr int kCellWidth = kWidth / kColumns, kCellHeight = kHeight / TerminalGrid::kRows;

// Pixel kinds. A point belongs to a horizontal and a vertical line alike, so the one-pixel
// steps of a line that grows a pixel at a time join into it. Lines at an angle are kept by the
// character that shows them.
enum : std::uint8_t {
  kHorizontal = 1,
  kVertical = 2,
  kPoint = 4,
  kFalling = 8,
  kRising = 16,
  kFlat = 32,
  kSteep = 64,
};
constexpr std::uint8_t kAcrossKinds = kHorizontal | kPoint, kUpDownKinds = kVertical | kPoint;
constexpr std::uint8_t kAngled = kFalling | kRising | kFlat | kSteep;

// Parallel lines at most this far apart show as one double line.
constexpr int kMergePx = 4;

int index(int x, int y) { return y * kWidth + x; }

enum class Axis { kAcross, kUpDown };

// A run of pixels along one row (across) or one column (up and down).
struct Run {
  int at, from, to;
  Colour colour;
};

// The runs of two pixels or more along every line of `bits`, line after line, each line's from
// its start; a run takes the colour of its first pixel.
template <typename Bits>
void find_runs(const Bits& bits, int lines, const Colour* colours, Axis axis,
               std::vector<Run>& runs) {
  const bool across = axis == Axis::kAcross;
  for (int at = 0; at < lines; ++at) {
    for (int from = bits.next_set(at, 0); from < (across ? kWidth : kHeight);
         from = bits.next_set(at, from)) {
      const int to = bits.next_clear(at, from) - 1;
      if (to > from)
        runs.push_back({at, from, to, colours[across ? index(from, at) : index(at, from)]});
      from = to + 1;
    }
  }
}

// Maps a pixel coordinate to its cell, putting lines that lie within kMergePx of each other
// in the cell of their middle.
std::vector<int> snap_table(const std::vector<Run>& runs, int size, int cell_px) {
  std::vector<int> table(size);
  for (int i = 0; i < size; ++i) table[i] = i / cell_px;
  std::vector<int> at;
  for (const Run& r : runs) at.push_back(r.at);
  std::sort(at.begin(), at.end());
  at.erase(std::unique(at.begin(), at.end()), at.end());
  for (std::size_t i = 0, j = 0; i < at.size(); i = ++j) {
    while (j + 1 < at.size() && at[j + 1] - at[i] <= kMergePx) ++j;
    const int cell = (at[i] + at[j]) / 2 / cell_px;
    for (int v = at[i]; v <= at[j]; ++v) table[v] = cell;
  }
  return table;
}

// What passes through one cell.
struct Crossing {
  std::uint8_t sides = 0;
  int across = 0, updown = 0;  // how many distinct parallel lines
  int last_across = -1, last_updown = -1;
  Colour colour = kBlack;
};
using Crossings = std::array<Crossing, kColumns * TerminalGrid::kRows>;

// Marks the cells `first` to `last` along the run's row (across) or column (up and down).
void add_run(Crossings& cells, const Run& run, Axis axis, int fixed_cell, int first, int last) {
  const bool across = axis == Axis::kAcross;
  for (int c = first; c <= last; ++c) {
    Crossing& cell = across ? cells[fixed_cell * kColumns + c] : cells[c * kColumns + fixed_cell];
    int& count = across ? cell.across : cell.updown;
    int& last_at = across ? cell.last_across : cell.last_updown;
    if (last_at != run.at) ++count;
    last_at = run.at;
    if (c > first) cell.sides |= across ? kWest : kNorth;
    if (c < last) cell.sides |= across ? kEast : kSouth;
    cell.colour = run.colour;
  }
}

Weight weight(int lines) {
  return lines == 0 ? Weight::kNone : lines == 1 ? Weight::kSingle : Weight::kDouble;
}

char32_t angled_char(std::uint8_t kind) {
  if (kind & kFlat) return U'─';
  if (kind & kSteep) return U'│';
  return kind & kFalling ? U'╲' : U'╱';
}

}  // namespace

StrokeLayer::StrokeLayer()
    : kinds_(std::make_unique_for_overwrite<std::uint8_t[]>(kWidth * kHeight)),
      colours_(std::make_unique_for_overwrite<Colour[]>(kWidth * kHeight)) {}

void StrokeLayer::clear() {
  stroked_.clear();
  across_.clear();
  updown_.clear();
  odd_.clear();
}

std::uint8_t StrokeLayer::kind_at(int x, int y) const {
  return stroked_.test(y, x) ? kinds_[index(x, y)] : 0;
}

void StrokeLayer::mark(int x, int y, std::uint8_t kind, Colour c) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
  const std::uint8_t now = kind_at(x, y) | kind;
  kinds_[index(x, y)] = now;
  colours_[index(x, y)] = c;
  stroked_.set(y, x);
  if (now & kAcrossKinds) across_.set(y, x);
  if (now & kUpDownKinds) updown_.set(x, y);
  if (now & (kAngled | kPoint)) odd_.set(y, x);
}

void StrokeLayer::line(int x1, int y1, int x2, int y2, Colour c) {
  if (x1 == x2 && y1 == y2) return mark(x1, y1, kPoint, c);
  if (x1 != x2 && y1 != y2) return diagonal(x1, y1, x2, y2, c);
  const bool horizontal = y1 == y2;
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), kWidth - 1);
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), kHeight - 1);
  if (left > right || top > bottom) return;
  // A straight line adds its own kind only, so of the bit maps only its axis's changes.
  const std::uint8_t kind = horizontal ? kHorizontal : kVertical;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      kinds_[index(x, y)] = kind_at(x, y) | kind;
      colours_[index(x, y)] = c;
    }
  }
  if (horizontal) {
    stroked_.set(top, left, right);
    across_.set(top, left, right);
  } else {
    for (int y = top; y <= bottom; ++y) stroked_.set(y, left);
    updown_.set(left, top, bottom);
  }
}

void StrokeLayer::rectangle(int left, int top, int right, int bottom, Colour c) {
  line(left, top, right, top, c);
  line(right, top, right, bottom, c);
  line(right, bottom, left, bottom, c);
  line(left, bottom, left, top, c);
}

void StrokeLayer::diagonal(int x1, int y1, int x2, int y2, Colour c) {
  // A line at an angle inside one cell would only be noise.
  if (x1 / kCellWidth == x2 / kCellWidth && y1 / kCellHeight == y2 / kCellHeight) return;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  // Measured in cells, which are twice as high as wide.
  const std::uint8_t kind = 5 * dy < 4 * dx          ? kFlat
                            : dy > 5 * dx            ? kSteep
                            : (x2 > x1) == (y2 > y1) ? kFalling
                                                     : kRising;
  for_each_line_pixel(x1, y1, x2, y2, [&](int x, int y) { mark(x, y, kind, c); });
}

void StrokeLayer::cover(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kWidth - 1);
  bottom = std::min(bottom, kHeight - 1);
  if (left > right || top > bottom) return;
  for (int y = top; y <= bottom; ++y) {
    stroked_.clear(y, left, right);
    across_.clear(y, left, right);
    odd_.clear(y, left, right);
  }
  for (int x = left; x <= right; ++x) updown_.clear(x, top, bottom);
}

// A point that no line passes through, such as the first step of a growing line.
bool StrokeLayer::lone_point(int x, int y) const {
  return (kind_at(x, y) & kPoint) && !(x > 0 && across_.test(y, x - 1)) &&
         !(x + 1 < kWidth && across_.test(y, x + 1)) && !(y > 0 && updown_.test(x, y - 1)) &&
         !(y + 1 < kHeight && updown_.test(x, y + 1));
}

StrokeCells StrokeLayer::resolve() const {
  std::vector<Run> across, updown;
  find_runs(across_, kHeight, colours_.get(), Axis::kAcross, across);
  find_runs(updown_, kWidth, colours_.get(), Axis::kUpDown, updown);
  const std::vector<int> row_of = snap_table(across, kHeight, kCellHeight);
  const std::vector<int> column_of = snap_table(updown, kWidth, kCellWidth);
  Crossings crossings{};
  for (const Run& r : across)
    add_run(crossings, r, Axis::kAcross, row_of[r.at], column_of[r.from], column_of[r.to]);
  for (const Run& r : updown)
    add_run(crossings, r, Axis::kUpDown, column_of[r.at], row_of[r.from], row_of[r.to]);

  StrokeCells out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const Crossing& c = crossings[i];
    if (c.across + c.updown == 0) continue;
    out[i] = {box_char(c.sides, weight(c.across), weight(c.updown)), c.colour};
  }
  // Angled lines and lone points fill only cells that no straight line passes through.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = odd_.next_set(y, 0); x < kWidth; x = odd_.next_set(y, x + 1)) {
      const std::uint8_t kind = kinds_[index(x, y)];
      StrokeCell& cell = out[(y / kCellHeight) * kColumns + x / kCellWidth];
      if (cell.ch != 0) continue;
      if (kind & kAngled)
        cell = {angled_char(kind), colours_[index(x, y)]};
      else if (lone_point(x, y))
        cell = {U'·', colours_[index(x, y)]};
    }
  }
  return out;
}

}  // namespace screen
