/*
 * Runs the program from its first screen to Exit: interrupted folder work is finished first,
 * before anything is drawn, then come the splash and the start menu.
 */
#include "app/startup.h"

#include "app/globals.h"
#include "app/start_menu.h"
#include "folder/mail_folder.h"
#include "screen/graphics.h"

namespace app {

using namespace screen;

int run_program() {
  folder::current().finish_interrupted_work();
  initgraph();
  setcolor(2);
  clrscr();
  cleardevice();
  set_start_state();
  splash();
  delay(500);
  setcolor(11);
  settextstyle(6, 0, 3);
  outtextxy(180, 200, "WELCOME TO MAIL SERVER");
  delay(500);
  outtextxy(150, 250, "PRESENTED BY MIRDAL TORVEN V");
  getch();
  cleardevice();
  loginscr();
  return 1;
}

// The upright lines are a single point at each step, from (100, 100) to (100, 300) for the first,
// so they grow only because nothing is cleared between steps.
void splash() {
  setcolor(2);
  for (int k = 0; k <= 200; ++k) {
    line(50, 150, 50 + 2 * k, 150);
    line(52, 152, 52 + 2 * k, 152);
    line(100, 100 + k, 100, 100 + k);
    line(102, 102 + k, 102, 102 + k);
    line(500, 400 - k, 500, 400 - k);
    line(502, 402 - k, 502, 402 - k);
    line(550, 350, 400 - k, 350);
    line(550, 352, 402 - k, 352);
    delay(10);
  }
}
}  // namespace app
