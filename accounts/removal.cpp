#include "accounts/removal.h"

#include "app/globals.h"
#include "folder/mail_folder.h"
#include "screen/graphics.h"
#include "screen/wrap.h"

namespace accounts {
namespace {

using namespace screen;
using base::Status;

// The reason below the drawn lines, which reach into row 26 of the console.
void tell(const Status& reason) { write_below(27, reason.message()); }

}  // namespace

bool removeacc() {
  const rules::Removal outcome = folder::current().remove_account(app::g.delemail);
  if (!outcome.account.ok()) {
    // The mailboxes stay too: without its record the account is still whole.
    outtextxy(50, 360, "Your Account Could Not Be Deleted.");
    outtextxy(50, 375, "Please Enter Any Key To Continue.");
    tell(outcome.account);
    getch();
    return false;
  }
  outtextxy(50, 360, "Your Acccount Have Been Deleted.");
  outtextxy(50, 375, "Please Enter Any Key To Log Out.");
  if (!outcome.mailboxes.ok()) {
    outtextxy(50, 390, "Some Mail Files Could Not Be Deleted.");
    tell(outcome.mailboxes);
  }
  getch();
  return true;
}

}  // namespace accounts
