/*
 * Asks the current folder who the typed id and password belong to and acts on the verdict. The
 * administrator and a matched user go on to the home menu, with the globals that hold the name and
 * address filled first. Any other verdict leaves a message on the screen until a key is pressed.
 */
#include "accounts/login.h"

#include <cstring>
#include <ostream>
#include <string>

#include "accounts/signiu.h"
#include "app/globals.h"
#include "files/fixed_text.h"
#include "folder/mail_folder.h"
#include "screen/graphics.h"
#include "screen/notice_box.h"
#include "screen/wrap.h"

namespace accounts {
namespace {

using namespace screen;
using app::g;

// Handed to sign_in as a callback, and drawn again by login itself for every verdict but the
// administrator's.
void wait_box() {
  draw_notice_box({.left = 200,
                   .top = 200,
                   .right = 460,
                   .bottom = 285,
                   .text_x = 220,
                   .text = "Loading Please Wait",
                   .first_dot_x = 380,
                   .dot_pause_ms = 500});
}

}  // namespace

void login(const char* e, const char* p) {
  using rules::SignIn;
  const SignIn who = folder::current().sign_in(e, p, g.s, wait_box);
  if (who == SignIn::kAdministrator) {
    files::set_text(g.ufname1, "admin");
    files::set_text(g.nm1, "Yxyhwbisxrum");
    g.s.mainpage();
    return;
  }
  const bool matched = who == SignIn::kUser;
  if (matched) {
    files::set_text(g.nm1, std::string(g.s.retfname()) + " " + g.s.retlname());
    files::set_text(g.ufname, g.s.reteid());
    // removeacc deletes the account named by g.delemail, so this must be the address of the user
    // who has just signed in.
    files::set_text(g.delemail, g.s.reteid());
  }
  wait_box();
  if (matched) {
    closegraph();
    g.s.mainpage();
    return;
  }
  // Nobody can be told apart in a file that cannot be read: no verdict on the password.
  outtextxy(
      218, 240,
      who == SignIn::kUnusable ? "Account File Cannot Be Used." : "Invalid User Id And Password.");
  outtextxy(218, 260, "Please Try Again.");
  // An extra reason from the folder, shown under either of the two headlines when there is one.
  if (const base::Status refusal = folder::current().sign_in_refusal(); !refusal.ok())
    write_below(20, refusal.message());
  getch();
  closegraph();
}

}  // namespace accounts
