/*
 * Paints a bar and its text, then blocks the caller while the dots appear.
 */
#include "screen/notice_box.h"

#include "screen/graphics.h"

namespace screen {

void draw_notice_box(const NoticeBox& box) {
  constexpr int kTextY = 220, kDots = 6, kDotStep = 5, kLastPauseMs = 800;
  setfillstyle(1, 15);
  bar(box.left, box.top, box.right, box.bottom);
  setcolor(0);
  settextstyle(11, 0, 3);
  outtextxy(box.text_x, kTextY, box.text);
  for (int i = 0; i < kDots; ++i) {
    delay(box.dot_pause_ms);
    // With first_dot_x at 300 the sixth dot lands at 325.
    outtextxy(box.first_dot_x + i * kDotStep, kTextY, ".");
  }
  delay(kLastPauseMs);
}

}  // namespace screen
