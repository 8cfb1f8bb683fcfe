#include "accounts/removal.h"

#include "accounts/account_file.h"
#include "app/globals.h"
#include "mail/mailbox.h"
#include "screen/graphics.h"

namespace accounts {

using namespace screen;

bool removeacc() {
  const char* address = app::g.delemail;
  if (!remove_account_records(address).ok()) {
    // The mailboxes stay too: without its record the account is still whole.
    outtextxy(50, 360, "Your Account Could Not Be Deleted.");
    outtextxy(50, 375, "Please Enter Any Key To Continue.");
    getch();
    return false;
  }
  const bool sent_gone = mail::remove_mailbox(address).ok();
  const bool inbox_gone = mail::remove_mailbox(mail::inbox_name(address)).ok();
  outtextxy(50, 360, "Your Acccount Have Been Deleted.");
  outtextxy(50, 375, "Please Enter Any Key To Log Out.");
  if (!sent_gone || !inbox_gone) outtextxy(50, 390, "Some Mail Files Could Not Be Deleted.");
  getch();
  return true;
}

}  // namespace accounts
