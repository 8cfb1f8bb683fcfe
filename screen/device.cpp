/*
 * Keeps the graphics, the console text and a list of drawn shapes in step, and hands them to the
 * backend as one scene. A shape is traced, then, if graphics are open, painted into the pixels and
 * recorded in the list. Console scrolls are only counted at first; follow_scrolls() applies them
 * to pixels and list before the next shape or frame. Key reads, delays and the end of the run go
 * through show(), which composes the picture if it is needed and presents the scene.
 */
#include "screen/device.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <utility>
#include <vector>

#include "screen/png_image.h"

namespace screen {
namespace {

constexpr int kEnter = 13, kBackspace = 8, kTab = 9;

// Keeps the low four bits, so values outside 0 to 15 wrap instead of stopping at the ends: 17
// becomes 1 and -1 becomes 15.
Colour clamp_colour(int colour) { return static_cast<Colour>(colour & 0x0F); }

// Moves what was drawn up by `pixels`; what is then wholly above the screen is gone.
void scroll_drawing(std::vector<DrawOp>& drawing, int pixels) {
  for (DrawOp& op : drawing) {
    op.y1 -= pixels;
    op.y2 -= pixels;
  }
  // The larger y decides, since a line may be given with either end first. After a move of 16, a
  // shape whose lowest y was 15 is dropped and one that reached 16 stays.
  std::erase_if(drawing, [](const DrawOp& op) { return std::max(op.y1, op.y2) < 0; });
}

// Stands in when no trace is given, so the methods can use trace_ without a null test.
Trace& null_trace() {
  static Trace trace;
  return trace;
}

}  // namespace

// The later initialisers read options_, not the parameter, which has been moved from by then;
// options_ must therefore stay declared before them.
Device::Device(Backend& backend, DeviceOptions options)
    : backend_(backend),
      options_(std::move(options)),
      trace_(options_.trace ? *options_.trace : null_trace()),
      draws_pixels_(options_.pixels == Pixels::kDrawn),
      fonts_(options_.font_dirs) {
  assert((draws_pixels_ || (!backend_.shows_picture() && !options_.snapshot_dir)) &&
         "pixels are skipped only where no picture is shown or kept");
}

void Device::wipe_graphics() {
  paint([](Framebuffer& graphics) { graphics.clear(); });
  drawing_.clear();
  forget_scrolls();
}

void Device::initgraph() {
  trace_.op("initgraph");
  open_ = true;
  console_.clear();
  wipe_graphics();
  colour_ = fill_colour_ = kWhite;
  font_ = direction_ = 0;
  size_ = 1;
}

// The console text and the colour and font settings survive this; later shapes are still traced
// but not drawn.
void Device::closegraph() {
  trace_.op("closegraph");
  open_ = false;
  wipe_graphics();
}

void Device::cleardevice() {
  trace_.op("cleardevice");
  wipe_graphics();
}

void Device::follow_scrolls() {
  const std::int64_t rows = console_.scrolled_rows() - scrolls_followed_;
  if (rows == 0) return;
  // A full screen of scrolling leaves nothing to move. This also bounds the count before it is
  // narrowed to int below.
  if (rows >= Console::kRows) return wipe_graphics();
  forget_scrolls();
  const int pixels = static_cast<int>(rows) * Console::kCellHeight;
  paint([&](Framebuffer& graphics) { graphics.scroll_up(pixels); });
  scroll_drawing(drawing_, pixels);
}

void Device::setcolor(int colour) {
  trace_.setcolor(colour);
  colour_ = clamp_colour(colour);
}

void Device::setfillstyle(int pattern, int colour) {
  trace_.setfillstyle(pattern, colour);
  // Pattern 0 fills with the background; every other pattern is drawn solid.
  fill_colour_ = pattern == 0 ? Colour{kBlack} : clamp_colour(colour);
}

void Device::settextstyle(int font, int direction, int size) {
  trace_.settextstyle(font, direction, size);
  font_ = font;
  direction_ = direction;
  size_ = size;
}

void Device::record(DrawOp op) {
  if (open_) drawing_.push_back(std::move(op));
}

// The other shapes keep this order too. The trace comes before the open test, so calls made with
// graphics closed are still logged. Pending scrolls come before painting, so they move only older
// shapes: with two rows of 16 pixels pending, a line at y 100 goes to 68 and a new one at 100
// stays there.
void Device::line(int x1, int y1, int x2, int y2) {
  trace_.shape("line", x1, y1, x2, y2, colour_);
  if (!open_) return;
  follow_scrolls();
  paint([&](Framebuffer& graphics) { graphics.line(x1, y1, x2, y2, colour_); });
  record({DrawOp::Kind::kLine, x1, y1, x2, y2, colour_, {}});
}

void Device::rectangle(int left, int top, int right, int bottom) {
  trace_.shape("rectangle", left, top, right, bottom, colour_);
  if (!open_) return;
  follow_scrolls();
  paint([&](Framebuffer& graphics) { graphics.rectangle(left, top, right, bottom, colour_); });
  record({DrawOp::Kind::kRectangle, left, top, right, bottom, colour_, {}});
}

// The text must be burnt in before the box is painted, or its pixels would cover the box.
void Device::bar(int left, int top, int right, int bottom) {
  trace_.shape("bar", left, top, right, bottom, fill_colour_);
  if (!open_) return;
  follow_scrolls();
  // The text under the box leaves the console whether or not its pixels are drawn.
  if (draws_pixels_)
    console_.burn_into(graphics_, left, top, right, bottom);
  else
    console_.erase(left, top, right, bottom);
  paint([&](Framebuffer& graphics) { graphics.bar(left, top, right, bottom, fill_colour_); });
  record({DrawOp::Kind::kBar, left, top, right, bottom, fill_colour_, {}});
}

void Device::outtextxy(int x, int y, std::string_view text) {
  trace_.outtextxy(x, y, text, colour_, font_, size_);
  if (!open_) return;
  follow_scrolls();
  // Selected even when pixels are skipped, because the recorded shape takes its extent from the
  // font's width and height.
  const Font& face = fonts_.select(font_, size_);
  paint([&](Framebuffer& graphics) { face.draw(graphics, x, y, text, colour_); });
  record({DrawOp::Kind::kText, x, y, x + face.width(text), y + face.height(), colour_,
          std::string(text), font_, size_});
}

void Device::clrscr() {
  trace_.op("clrscr");
  console_.clear();
}

void Device::gotoxy(int column, int row) {
  trace_.gotoxy(column, row);
  console_.gotoxy(column, row);
}

void Device::write(std::string_view text) {
  trace_.write(text);
  console_.write(text);
}

void Device::pass_unseen_lines(std::int64_t lines) {
  assert(!trace_.enabled() && "traced text is written, never passed");
  console_.pass_lines(lines);
}

// Changes the console just as write() does, but the trace records it as echo.
void Device::echo(std::string_view text) {
  trace_.echo(text);
  console_.write(text);
}

int Device::getch() { return take_key(KeyReader::kGetch); }

int Device::getch_masked() { return take_key(KeyReader::kGetch, true); }

// edit_line() drops the Enter, so the line end that cin's readers look for is put back here.
std::string Device::read_line_for_cin() { return edit_line(KeyReader::kCin) + '\n'; }

std::string Device::read_fresh_line() { return edit_line(KeyReader::kLine); }

// The reader only labels the keys in the trace; editing is the same for both callers. tab_cells
// holds one entry for each tab now in the line, in order, so its last entry belongs to the last
// tab.
std::string Device::edit_line(KeyReader reader) {
  std::string line;
  std::vector<std::uint8_t> tab_cells;  // how many cells each tab of the line moved across
  for (;;) {
    const int key = take_key(reader);
    if (key == kEnter) {
      echo("\n");
      return line;
    }
    if (key == kBackspace) {
      // Nothing typed is left, so text standing before the start of the line is not erased.
      if (line.empty()) continue;
      // A tab is taken back over every cell it moved across, so the screen shows the line
      // exactly as it will be handed over.
      std::size_t cells = 1;
      if (line.back() == '\t') {
        cells = tab_cells.back();
        tab_cells.pop_back();
      }
      line.pop_back();
      echo(std::string(cells, '\b'));
    } else if (key == kTab || (key >= 0x20 && key != 0x7F && key <= 0xFF)) {
      // The tab's width is measured as the distance the echo moves the cursor. From column 2 to 9
      // that is 7, so taking the tab back echoes 7 backspaces.
      const std::int64_t before = console_.cursor_place();
      line += static_cast<char>(key);
      echo(std::string(1, static_cast<char>(key)));
      if (key == kTab)
        tab_cells.push_back(static_cast<std::uint8_t>(console_.cursor_place() - before));
    }
    // Other control keys (Escape, the code 0 of a key that types nothing) edit nothing.
  }
}

int Device::take_key(KeyReader reader, bool masked) {
  // show() has to come first, since snapshot() saves the picture composed there.
  show();
  snapshot();
  trace_.flush();  // someone following the trace sees the screen the program waits on
  const int key = backend_.read_key();
  if (masked)
    trace_.masked_key();
  else
    trace_.key(key, reader);
  return key;
}

// Presents a frame but saves no snapshot; those are taken only at key reads and at the end.
void Device::delay(int ms) {
  trace_.delay(ms);
  show();
  backend_.delay(ms);
}

void Device::finish(int exit_status) {
  show();
  snapshot();
  trace_.exit(exit_status);
}

const Framebuffer& Device::picture() {
  assert(draws_pixels_ && "a device whose pixels are skipped has no picture");
  follow_scrolls();
  // The console is rendered onto a copy, so its text stays out of graphics_ and can still change
  // or scroll by itself.
  picture_ = graphics_;
  console_.render(picture_);
  return picture_;
}

void Device::show() {
  // Needed even when picture() is not called, because the drawing list handed over must have moved
  // too.
  follow_scrolls();
  // Snapshots are taken from the picture composed here.
  if (backend_.shows_picture() || options_.snapshot_dir) picture();
  backend_.present(Scene{open_, picture_, console_.cells(), drawing_});
}

void Device::snapshot() {
  if (!options_.snapshot_dir) return;
  char name[16];
  // Numbering starts at 00001.png. Even a ten-digit count fits the buffer, with 14 characters and
  // the terminator.
  std::snprintf(name, sizeof name, "%05d.png", ++snapshots_taken_);
  const auto status = write_png((*options_.snapshot_dir / name).string(), picture_);
  // A failed write is only reported; the run goes on and the number stays used.
  if (!status.ok()) std::fprintf(stderr, "zjmail: %s\n", status.message().c_str());
}

}  // namespace screen
