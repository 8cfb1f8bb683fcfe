#pragma once
// The white box that keeps the user waiting: a text in black, then six dots one after
// another, each after a pause, and a last pause once they are all there. The caller writes its
// outcome lines into the box afterwards.

namespace screen {

struct NoticeBox {
  int left, top, right, bottom;  // the white bar
  int text_x;                    // the text, at row y 220
  const char* text;
  int first_dot_x;   // the dots stand 5 pixels apart from here on
  int dot_pause_ms;  // before each dot
};

void draw_notice_box(const NoticeBox& box);

}  // namespace screen
