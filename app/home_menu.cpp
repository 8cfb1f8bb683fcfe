// The home menu of a signed-in user or of the administrator.

#include <istream>
#include <ostream>

#include "accounts/removal.h"
#include "accounts/signiu.h"
#include "accounts/user_list.h"
#include "app/globals.h"
#include "files/fixed_text.h"
#include "mail/listing.h"
#include "mail/msg.h"
#include "screen/choice.h"
#include "screen/graphics.h"

namespace accounts {
namespace {

using namespace screen;
using app::g;

void draw_home_menu() {
  clrscr();
  closegraph();
  initgraph();
  delay(500);
  setcolor(2);
  rectangle(2, 2, 638, 478);
  rectangle(4, 4, 636, 476);
  delay(500);
  setcolor(15);
  rectangle(50, 50, 590, 150);
  rectangle(54, 54, 586, 146);
  setcolor(2);
  settextstyle(7, 0, 4);
  outtextxy(90, 80, "Welcome To ZJ Mail Server");
  settextstyle(2, 0, 6);
  setcolor(11);
  outtextxy(240, 180, "Welcome Mr/Mrs.:");
  outtextxy(400, 180, g.nm1);
  outtextxy(50, 220, "1.Compose Mail");
  outtextxy(50, 235, "2.Inbox");
  outtextxy(50, 250, "3.Sent Mail");
  outtextxy(50, 265, app::admin_signed_in() ? "4.View User" : "4.Remove Account");
  outtextxy(50, 280, "5.Log Out");
  outtextxy(50, 310, "Select Your Choice[1 to 5]:");
}

// True when the account is gone and the user is to be logged out.
bool removal_question() {
  outtextxy(50, 345, "Are You Want To Sure Delete Your Account[Y/N] :");
  // Stays 0 unless a character is read, and anything but y or Y keeps the account.
  char con = 0;
  cin >> con;
  if (con != 'y' && con != 'Y') {
    closegraph();
    return false;
  }
  const bool removed = removeacc();
  closegraph();
  return removed;
}

// Clearing ufname1 matters most: admin_signed_in() looks at nothing else, so a leftover "admin"
// would give the next user the administrator's menu.
void log_out() {
  files::set_text(g.ufname1, "");
  files::set_text(g.iid, "s");
}

}  // namespace

// Redraws the menu after each choice and returns only on log-out or once the account is removed.
// Both ways pass through log_out(), so the caller finds the administrator mark cleared.
void signiu::mainpage() {
  for (;;) {
    draw_home_menu();
    const auto choice = screen::read_choice();
    // No readable choice counts as 0, which no case takes, so it ends in the invalid-choice
    // branch.
    switch (choice.value_or(0)) {
      case 1:
        closegraph();
        g.m.compose_mail();
        break;
      case 2:
        closegraph();
        mail::read_msg_inbox();
        break;
      case 3:
        closegraph();
        mail::read_msg_sent();
        break;
      case 4:
        // The same test picks the label of item 4 in draw_home_menu(); change both together, or
        // the menu offers one action and runs another.
        if (app::admin_signed_in()) {
          closegraph();
          read_newuser();
          closegraph();
        } else if (removal_question()) {
          log_out();
          return;
        }
        break;
      case 5:
        log_out();
        return;
      default:
        cout << "\n\nInvalid choice";
        // Waits for a key, because the next pass clears the screen and the message with it.
        getch();
    }
  }
}

}  // namespace accounts
