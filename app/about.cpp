/*
 * Draws a title page from a table of text lines, waits for a key and closes the graphics screen.
 */
#include "app/about.h"

#include "screen/graphics.h"

namespace app {

using namespace screen;

void aboutas() {
  clrscr();
  closegraph();
  delay(1000);
  initgraph();
  // Rows are drawn in order, later ones over earlier ones. The product title relies on this: two
  // copies in one colour at x 44 and 47, then a third in another colour at 48 and two pixels
  // lower, which leaves the first two showing as a shadow.
  static const struct Line {
    const char* text;
    int x, y, font, size, colour;
  } kLines[] = {
      {"PROJECT REPORT ON", 230, 20, 2, 6, 11},
      {" ZJ Mail Server ", 44, 40, 10, 5, 2},
      {" ZJ Mail Server ", 47, 40, 10, 5, 2},
      {" ZJ Mail Server ", 48, 42, 10, 5, 15},
      {"SUBMITED IN PARTIAL FULFILLMENT OF THE REQUIREMENT", 80, 150, 2, 6, 11},
      {"FOR THE AWARD OF THE DEGREE OF", 160, 175, 2, 6, 11},
      {"''MASTER OF COMPUTER APPLICATION''", 120, 205, 2, 7, 2},
      {"SUBMITED BY", 260, 235, 2, 6, 11},
      {"MIRDAL TORVEN V   (04NUVXD38152)", 150, 260, 2, 6, 2},
      {"TO", 300, 285, 2, 6, 11},
      {"BELMOR UNIVERSITY", 250, 305, 2, 6, 11},
      {"SCHOOL OF ENGINEERING AND TECHNOLOGY,", 140, 330, 2, 6, 11},
      {"VENTARA", 280, 350, 2, 6, 11},
  };
  for (const Line& l : kLines) {
    // Colour and style stay in force until changed, so they are set before each line's text.
    setcolor(l.colour);
    settextstyle(l.font, 0, l.size);
    outtextxy(l.x, l.y, l.text);
  }
  getch();
  closegraph();
}

}  // namespace app
