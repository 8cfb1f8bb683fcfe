// A device whose pixels are skipped hands its backend the same console and drawing as one
// that draws them: only the picture is left out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/device.h"
#include "screen/headless_backend.h"

namespace screen {
namespace {

// Spells out every frame presented: the console cells and cursor, and the drawing.
class FrameLog : public HeadlessBackend {
 public:
  FrameLog() : HeadlessBackend("") {}
  void present(const Scene& scene) override {
    std::string frame = scene.graphics_open ? "open\n" : "closed\n";
    for (int row = 1; row <= ConsoleCells::kRows; ++row) {
      std::string text, colours;
      for (int column = 1; column <= ConsoleCells::kColumns; ++column) {
        const Cell& cell = scene.console.at(column, row);
        text += cell.shown();
        colours += static_cast<char>('a' + cell.colour);
      }
      frame += text + "\n" + colours + "\n";
    }
    frame += std::to_string(scene.console.cursor_column) + "," +
             std::to_string(scene.console.cursor_row) + "\n";
    for (const DrawOp& op : scene.drawing)
      frame += std::to_string(static_cast<int>(op.kind)) + " " + std::to_string(op.x1) + " " +
               std::to_string(op.y1) + " " + std::to_string(op.x2) + " " + std::to_string(op.y2) +
               " " + std::to_string(op.colour) + " " + op.text + "\n";
    frames.push_back(frame);
  }
  std::vector<std::string> frames;
};

// Text, a box over part of it, shapes and stroked text, scrolls that move some drawing off the
// top, and a clear: a frame is shown after each step.
std::vector<std::string> frames_of(Pixels pixels) {
  FrameLog log;
  DeviceOptions options;
  options.pixels = pixels;
  Device device(log, options);
  device.initgraph();
  device.gotoxy(5, 3);
  device.write("text under a box, and beside it");
  device.setfillstyle(1, kBlue);
  device.bar(40, 30, 120, 60);
  device.delay(0);
  device.setcolor(kYellow);
  device.line(10, 400, 600, 420);
  device.rectangle(20, 20, 200, 90);
  device.settextstyle(10, 0, 5);
  device.outtextxy(120, 90, "Mail Server ");
  device.delay(0);
  device.write(std::string(40, '\n') + "scrolled");
  device.delay(0);
  device.write(std::string(8, '\n'));
  device.bar(0, 300, 639, 479);
  device.delay(0);
  device.cleardevice();
  device.closegraph();
  device.delay(0);
  return log.frames;
}

TEST(DevicePixels, SkippingThemChangesNoFrameTheBackendIsHanded) {
  const std::vector<std::string> drawn = frames_of(Pixels::kDrawn);
  const std::vector<std::string> skipped = frames_of(Pixels::kSkipped);
  ASSERT_EQ(drawn.size(), skipped.size());
  for (std::size_t i = 0; i < drawn.size(); ++i)
    EXPECT_EQ(drawn[i], skipped[i]) << "frame " << i + 1;
  // The box took the text it covers off the console, and kept what lies beside it.
  EXPECT_NE(skipped[0].find("\n    t            box, and beside it "), std::string::npos)
      << skipped[0];
}

}  // namespace
}  // namespace screen
