// A line feed on the last console row scrolls the whole screen, the graphics with the text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/device.h"
#include "screen/headless_backend.h"

namespace screen {
namespace {

// Keeps the drawing of the last frame, as the terminal would lay it out.
class DrawingBackend : public HeadlessBackend {
 public:
  DrawingBackend() : HeadlessBackend("") {}
  void present(const Scene& scene) override {
    drawing.assign(scene.drawing.begin(), scene.drawing.end());
  }
  std::vector<DrawOp> drawing;
};

class DeviceScroll : public ::testing::Test {
 protected:
  DeviceScroll() : device_(backend_, DeviceOptions{}) { device_.initgraph(); }
  // Line feeds only, from row 1: the first 29 reach the last row, each one after scrolls.
  void scroll_by(int rows) {
    device_.gotoxy(1, 1);
    device_.write(std::string(Console::kRows - 1 + rows, '\n'));
  }
  void mark_row(int y) {
    device_.setcolor(kYellow);
    device_.line(100, y, 300, y);
  }
  static Framebuffer rows_marked(std::vector<int> ys) {
    Framebuffer fb;
    for (const int y : ys) fb.line(100, y, 300, y, kYellow);
    return fb;
  }
  const std::vector<DrawOp>& drawing_shown() {
    device_.delay(0);
    return backend_.drawing;
  }

  DrawingBackend backend_;
  Device device_;
};

TEST_F(DeviceScroll, ThePictureMovesUpSixteenPixelsARowAndLaterDrawingLandsWhereItIsAsked) {
  mark_row(100);
  mark_row(470);  // in the band that scrolls in blank
  scroll_by(2);
  EXPECT_EQ(device_.picture(), rows_marked({68, 438}));
  mark_row(200);
  EXPECT_EQ(device_.picture(), rows_marked({68, 438, 200}));
  scroll_by(1);  // scroll_by goes to row 1 first: the rows already there count again
  EXPECT_EQ(device_.picture(), rows_marked({52, 422, 184}));
}

TEST_F(DeviceScroll, AWholeScreenOfScrollingLeavesNothingOfThePicture) {
  mark_row(0);
  device_.setfillstyle(1, kBlue);
  device_.bar(0, 400, 639, 479);
  scroll_by(Console::kRows);
  EXPECT_EQ(device_.picture(), Framebuffer{});
  EXPECT_TRUE(drawing_shown().empty());
}

TEST_F(DeviceScroll, ScrollsBeforeAClearStillMoveThePictureWhenOnlyTheConsoleWasCleared) {
  struct Case {
    const char* clear;
    std::vector<int> marked;
  } cases[] = {
      {"cleardevice", {100}},
      {"initgraph", {100}},
      {"clrscr", {68, 100}},
  };
  for (const Case& c : cases) {
    device_.initgraph();
    mark_row(100);
    scroll_by(2);  // not yet applied to the picture: nothing has looked at it
    const std::string clear = c.clear;
    if (clear == "cleardevice") device_.cleardevice();
    if (clear == "initgraph") device_.initgraph();
    if (clear == "clrscr") device_.clrscr();
    mark_row(100);
    EXPECT_EQ(device_.picture(), rows_marked(c.marked)) << c.clear;
  }
}

TEST_F(DeviceScroll, TheDrawingMovesWithThePictureAndWhatLeavesTheTopIsGone) {
  device_.setcolor(kWhite);
  device_.rectangle(50, 30, 590, 80);
  device_.line(10, 200, 20, 210);
  scroll_by(3);
  auto drawing = drawing_shown();
  ASSERT_EQ(drawing.size(), 2u);
  EXPECT_EQ(drawing[0].y1, 30 - 48);  // its top edge is off the screen, its sides still show
  EXPECT_EQ(drawing[0].y2, 80 - 48);
  EXPECT_EQ(drawing[1].y1, 200 - 48);
  scroll_by(3);
  drawing = drawing_shown();
  ASSERT_EQ(drawing.size(), 1u);
  EXPECT_EQ(drawing[0].y2, 210 - 96);
}

TEST_F(DeviceScroll, ConsoleTextABarTookIntoTheGraphicsScrollsWithThem) {
  device_.gotoxy(1, 10);
  device_.write("X");
  device_.setfillstyle(1, kBlue);
  device_.bar(0, 144, 0, 144);  // one pixel of the cell: its text becomes part of the graphics
  scroll_by(4);

  DrawingBackend other_backend;
  Device unscrolled(other_backend, DeviceOptions{});
  unscrolled.initgraph();
  unscrolled.gotoxy(1, 6);
  unscrolled.write("X");
  Framebuffer expected = unscrolled.picture();
  expected.put_pixel(0, 144 - 64, kBlue);
  EXPECT_EQ(device_.picture(), expected);
}

}  // namespace
}  // namespace screen
