#pragma once
// The graphics screen, the console over it and the keyboard, as one device that the screens
// draw on. Drawing only touches memory; the finished frame goes to the backend whenever the
// program waits for a key or a delay.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/backend.h"
#include "screen/console.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/scene.h"
#include "screen/trace.h"

namespace screen {

// Whether drawing reaches the pixels. Where no one will look at them (a headless run that keeps
// no snapshots) they are skipped: the trace, the console and the drawing handed to the backend
// stay exactly as they are when the pixels are drawn.
enum class Pixels { kDrawn, kSkipped };

struct DeviceOptions {
  std::vector<std::filesystem::path> font_dirs;  // the driver directory, then "."
  Trace* trace = nullptr;                        // not owned; may be null
  std::optional<std::filesystem::path> snapshot_dir;
  // kSkipped only for a backend that does not show the picture, and without snapshots.
  Pixels pixels = Pixels::kDrawn;
};

class Device {
 public:
  Device(Backend& backend, DeviceOptions options);

  void initgraph();
  void closegraph();
  void cleardevice();
  void setcolor(int colour);
  void setfillstyle(int pattern, int colour);
  void settextstyle(int font, int direction, int size);
  void line(int x1, int y1, int x2, int y2);
  void rectangle(int left, int top, int right, int bottom);
  void bar(int left, int top, int right, int bottom);
  void outtextxy(int x, int y, std::string_view text);

  void clrscr();
  void gotoxy(int column, int row);
  void write(std::string_view text);
  // Whether every operation goes to a trace: then all text must be written as it is.
  bool traced() const { return trace_.enabled(); }
  // Console::pass_lines, for text that no one will see: only where nothing is traced.
  void pass_unseen_lines(std::int64_t lines);

  // A fresh key press, not echoed.
  int getch();
  // The same for a key of a password entry, which the trace records without its code.
  int getch_masked();
  // One typed line, echoed, Backspace erasing; ends with "\n" for Enter.
  std::string read_line_for_cin();
  // The same editing for the subject's line read, without the line end.
  std::string read_fresh_line();
  void delay(int ms);

  // Once at the end of a run: the last snapshot and the trace's exit record.
  void finish(int exit_status);

  // The graphics with the console drawn over them; only for a device whose pixels are drawn.
  const Framebuffer& picture();
  const Console& console() const { return console_; }
  bool draws_pixels() const { return draws_pixels_; }

 private:
  int take_key(KeyReader reader, bool masked = false);
  std::string edit_line(KeyReader reader);
  void echo(std::string_view text);
  void show();
  void snapshot();
  void record(DrawOp op);
  // Draws on the graphics when the pixels are drawn at all.
  template <typename Draw>
  void paint(Draw&& draw) {
    if (draws_pixels_) draw(graphics_);
  }
  // Blank graphics, nothing drawn: the scrolls before have nothing left to move.
  void wipe_graphics();
  // The console scrolls the whole screen; the graphics catch up with it only here, before
  // anything is drawn or shown, so a long listing costs no pixels per line.
  void follow_scrolls();
  void forget_scrolls() { scrolls_followed_ = console_.scrolled_rows(); }

  Backend& backend_;
  DeviceOptions options_;
  Trace& trace_;
  bool draws_pixels_;
  FontSet fonts_;
  Framebuffer graphics_;
  Framebuffer picture_;
  Console console_;
  std::vector<DrawOp> drawing_;
  bool open_ = false;
  Colour colour_ = kWhite;
  Colour fill_colour_ = kWhite;
  int font_ = 0, direction_ = 0, size_ = 1;
  int snapshots_taken_ = 0;
  std::int64_t scrolls_followed_ = 0;  // of console_.scrolled_rows()
};

}  // namespace screen
