/*
 * Shows the start menu and the sign-in form. loginscr() redraws the whole menu before each choice,
 * so the screens it calls need not restore it, and only choice 3 leaves the loop. signin_form()
 * keeps the id in g.uid and hands id and password to accounts::login().
 */
#include "app/start_menu.h"

#include <istream>
#include <ostream>
#include <string>

#include "accounts/login.h"
#include "accounts/registration.h"
#include "app/about.h"
#include "app/globals.h"
#include "files/fixed_text.h"
#include "screen/choice.h"
#include "screen/graphics.h"
#include "screen/masked_entry.h"

namespace app {
namespace {

using namespace screen;

// kMaxPassword equals kMaxAdminPassword in app/settings.h, which counts on this form's limit:
// change both together.
constexpr std::size_t kMaxId = 29, kMaxPassword = 19;

void draw_start_menu() {
  clrscr();
  initgraph();
  delay(1000);
  setcolor(2);
  rectangle(2, 2, 638, 478);
  line(2, 2, 12, 12);
  rectangle(12, 12, 628, 468);
  settextstyle(10, 0, 5);
  outtextxy(120, 90, "Mail Server ");
  outtextxy(123, 90, "Mail Server ");
  // Drawn last, so that it lies over the two copies in the other colour, which show beside it as a
  // shadow.
  setcolor(15);
  outtextxy(124, 92, "Mail Server ");
  const struct {
    int row;
    const char* text;
  } lines[] = {
      {15, "1. Login"},
      {17, "2. Registration"},
      {19, "3. Exit"},
      {21, "4. About Us"},
      {23, "Enter Your Choice [1 to 4]: "},
  };
  for (const auto& l : lines) {
    gotoxy(20, l.row);
    cout << l.text;
  }
}

}  // namespace

void loginscr() {
  for (;;) {
    draw_start_menu();
    const auto ch = screen::read_choice();
    // An empty result becomes 0 and so counts as an invalid choice.
    switch (ch.value_or(0)) {
      case 1:
        signin_form();
        break;
      case 2:
        accounts::write_newuser();
        break;
      case 3:
        return;
      case 4:
        aboutas();
        break;
      default:
        cout << "Invalid Choice.";
        getch();
        clrscr();
    }
  }
}

void signin_form() {
  closegraph();
  clrscr();
  initgraph();
  setcolor(2);
  settextstyle(10, 0, 3);
  outtextxy(80, 90, "Welcome To Mail Server ");
  delay(1000);
  setcolor(11);
  settextstyle(2, 0, 6);
  outtextxy(150, 200, "Enter Email ID");
  rectangle(320, 200, 550, 230);
  outtextxy(150, 250, "Enter Password");
  rectangle(320, 250, 550, 280);
  gotoxy(42, 14);
  std::string eid;
  cin >> eid;
  // Cut before it is stored, so that g.uid and login() get the same id: of 40 characters, the
  // first 29.
  if (eid.size() > kMaxId) eid.resize(kMaxId);
  files::set_text(g.uid, eid);
  delay(500);
  gotoxy(42, 17);
  const std::string pass = read_masked(kMaxPassword);
  accounts::login(eid.c_str(), pass.c_str());
}

}  // namespace app
