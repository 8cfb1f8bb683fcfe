/*
 * Colour is drawing state here, so white is set before both rectangles and the title's colour
 * after them.
 */
#include "screen/title_box.h"

#include "screen/graphics.h"

namespace screen {

void title_box(const char* title, int colour, int x) {
  setcolor(15);
  rectangle(50, 30, 590, 80);
  rectangle(54, 34, 586, 76);
  setcolor(colour);
  settextstyle(7, 0, 4);
  outtextxy(x, 30, title);
}

}  // namespace screen
