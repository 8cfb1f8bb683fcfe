/*
 * Reopens the graphics screen and draws a two-part banner, the upper text twice the size.
 */
#include "app/banner.h"

#include "screen/graphics.h"

namespace app {

using namespace screen;

void logoscreen() {
  closegraph();
  clrscr();
  initgraph();
  setcolor(8);
  settextstyle(10, 0, 10);
  outtextxy(220, 13, "ZJ");
  settextstyle(10, 0, 5);
  outtextxy(150, 270, "Mail Server");
}

}  // namespace app
