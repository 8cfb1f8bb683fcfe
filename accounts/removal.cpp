#include "accounts/removal.h"

#include "app/globals.h"
#include "app/mail_folder.h"
#include "screen/graphics.h"

namespace accounts {

using namespace screen;

bool removeacc() {
  const char* address = app::g.delemail;
  const app::Removal removal = app::folder().remove_account(address);
  if (!removal.records.ok()) {
    // The mailboxes stay too: without its record the account is still whole.
    outtextxy(50, 360, "Your Account Could Not Be Deleted.");
    outtextxy(50, 375, "Please Enter Any Key To Continue.");
    getch();
    return false;
  }
  outtextxy(50, 360, "Your Acccount Have Been Deleted.");
  outtextxy(50, 375, "Please Enter Any Key To Log Out.");
  if (!removal.mail_gone) outtextxy(50, 390, "Some Mail Files Could Not Be Deleted.");
  getch();
  return true;
}

}  // namespace accounts
