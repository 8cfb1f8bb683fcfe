#include "screen/terminal/layout.h"

#include <algorithm>
#include <optional>

#include "screen/cp437.h"
#include "screen/terminal/strokes.h"
#include "screen/terminal/texts.h"
#include "screen/utf8.h"

namespace screen {
namespace {

constexpr int kColumns = TerminalGrid::kColumns, kRows = TerminalGrid::kRows;
constexpr int kCellWidth = Framebuffer::kWidth / kColumns;
constexpr int kCellHeight = Framebuffer::kHeight / kRows;

// Every cell a bar touches takes its colour.
CellBox cells_of_bar(const DrawOp& bar) {
  auto column = [](int x) { return std::clamp(x / kCellWidth, 0, kColumns - 1); };
  auto row = [](int y) { return std::clamp(y / kCellHeight, 0, kRows - 1); };
  return {column(std::min(bar.x1, bar.x2)), row(std::min(bar.y1, bar.y2)),
          column(std::max(bar.x1, bar.x2)), row(std::max(bar.y1, bar.y2))};
}

bool on_screen(const DrawOp& bar) {
  return std::max(bar.x1, bar.x2) >= 0 && std::min(bar.x1, bar.x2) < Framebuffer::kWidth &&
         std::max(bar.y1, bar.y2) >= 0 && std::min(bar.y1, bar.y2) < Framebuffer::kHeight;
}

bool blank(const Cell& c) { return c.ch == ' ' || c.ch == 0; }

// The blanks between the words of console text keep lines of the drawing out: a frame behind
// the text would run its words together. Wider gaps, between the columns of a listing say, still
// show the drawing's lines.
constexpr int kWordGap = 2;

void keep_lines_out_of_console_text(const ConsoleCells& console, StrokeCells& lines) {
  for (int row = 0; row < kRows; ++row) {
    int last_text = -1;
    for (int column = 0; column < kColumns; ++column) {
      if (blank(console.at(column + 1, row + 1))) continue;
      if (last_text >= 0 && column - last_text - 1 <= kWordGap)
        for (int gap = last_text + 1; gap < column; ++gap) lines[row * kColumns + gap] = {};
      last_text = column;
    }
  }
}

// Text over lines over the background. Drawn text shows only where the console never wrote: a
// blank it wrote is part of its own line, and a title's letters in it would join its words.
void compose(const ConsoleCells& console, const TextLayer& texts, const StrokeCells& lines,
             TerminalGrid& grid) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      TerminalCell& cell = grid.at(column, row);
      const TextCell& text = texts.at(column, row);
      const StrokeCell& line = lines[row * kColumns + column];
      if (text.ch != 0 && console.at(column + 1, row + 1).ch == 0)
        cell = {text.ch, text.colour, cell.background};
      else if (line.ch != 0)
        cell = {line.ch, line.colour, cell.background};
    }
  }
}

// A blank console cell lets the drawing show through; any other shows over it, on black as a
// text console does, so that typed text stays readable over a bar.
void overlay_console(const ConsoleCells& console, TerminalGrid& grid) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const Cell& c = console.at(column + 1, row + 1);
      if (blank(c)) continue;
      grid.at(column, row) = {cp437_to_unicode(c.ch), c.colour, kBlack};
    }
  }
  grid.cursor_column = std::clamp(console.cursor_column - 1, 0, kColumns - 1);
  grid.cursor_row = std::clamp(console.cursor_row - 1, 0, kRows - 1);
}

}  // namespace

struct TerminalLayout::Layers {
  StrokeLayer strokes;
  TextLayer texts;
  std::array<Colour, kColumns * kRows> backgrounds{};  // the colours of the bars
  std::optional<StrokeCells> lines;  // the strokes as cells, while none has changed since

  // Bars hide what was drawn before them.
  void apply(const DrawOp& op) {
    switch (op.kind) {
      case DrawOp::Kind::kLine:
        strokes.line(op.x1, op.y1, op.x2, op.y2, op.colour);
        break;
      case DrawOp::Kind::kRectangle:
        strokes.rectangle(op.x1, op.y1, op.x2, op.y2, op.colour);
        break;
      case DrawOp::Kind::kBar:
        fill_bar(op);
        break;
      case DrawOp::Kind::kText:
        texts.place(op);
        return;  // texts are no strokes
    }
    lines.reset();
  }

  void fill_bar(const DrawOp& op) {
    strokes.cover(op.x1, op.y1, op.x2, op.y2);
    if (!on_screen(op)) return;
    const CellBox box = cells_of_bar(op);
    texts.cover(box);
    for (int row = box.top; row <= box.bottom; ++row)
      for (int column = box.left; column <= box.right; ++column)
        backgrounds[row * kColumns + column] = op.colour;
  }

  void draw(const ConsoleCells& console, TerminalGrid& grid) {
    if (!lines) lines = strokes.resolve();
    StrokeCells shown = *lines;
    keep_lines_out_of_console_text(console, shown);
    for (int i = 0; i < kColumns * kRows; ++i) grid.cells[i].background = backgrounds[i];
    compose(console, texts, shown, grid);
  }
};

TerminalLayout::TerminalLayout() : layers_(std::make_unique<Layers>()) {}
TerminalLayout::~TerminalLayout() = default;

TerminalGrid TerminalLayout::lay_out(const Scene& scene) {
  TerminalGrid grid;
  if (scene.graphics_open) {
    const std::span<const DrawOp> drawing = scene.drawing;
    if (drawing.size() < applied_.size() ||
        !std::equal(applied_.begin(), applied_.end(), drawing.begin())) {
      applied_.clear();
      layers_->strokes.clear();
      layers_->texts = TextLayer();
      layers_->backgrounds.fill(kBlack);
      layers_->lines.reset();
    }
    for (const DrawOp& op : drawing.subspan(applied_.size())) {
      layers_->apply(op);
      applied_.push_back(op);
    }
    layers_->draw(scene.console, grid);
  }
  overlay_console(scene.console, grid);
  return grid;
}

TerminalGrid lay_out_terminal(const Scene& scene) { return TerminalLayout().lay_out(scene); }

std::string terminal_row_utf8(const TerminalGrid& grid, int row) {
  std::string out;
  for (int column = 0; column < kColumns; ++column) append_utf8(out, grid.at(column, row).ch);
  return out;
}

std::string terminal_grid_utf8(const TerminalGrid& grid) {
  std::string out;
  for (int row = 0; row < kRows; ++row) out += terminal_row_utf8(grid, row) + '\n';
  return out;
}

}  // namespace screen
