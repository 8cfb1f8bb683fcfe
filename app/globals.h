#pragma once
// The state that the screens share for the whole run. Nothing of it is saved between runs.
// It holds no file streams: every file operation opens, uses and closes its file itself
// (files/), so no stream outlives an operation.

#include <cstdint>

#include "accounts/signiu.h"
#include "mail/msg.h"
#include "rules/names.h"

namespace app {

struct Globals {
  char uid[30];          // copy of the id typed on the sign-in form
  char frmid1[30];       // recipient of the message being sent, as typed
  char ufname1[20];      // "admin" while the administrator is signed in, else empty
  char ufname[30];       // address of the signed-in user, as stored
  const char* date;      // the last timestamp text made for a message
  char iid[31];          // "s" at rest; an inbox name (rules::inbox_name) while one is addressed
  std::int16_t countid;  // message id counter: the next message gets countid + 1
  char delemail[30];     // address of the signed-in user, for account removal
  char e[30];            // address of the account being registered
  char nm1[40];          // display name of the signed-in user or of the new account
  mail::msg m;           // the working message: being composed, sent or read
  accounts::signiu s;    // the working account: being registered, or the last one read
};

extern Globals g;

// Everything empty and zero, as at the start of a run (before start-up sets countid and iid).
void reset_globals();
// What start-up sets before the splash: the message id counter at 15 and the inbox name "s".
void set_start_state();

// The administrator is signed in exactly when ufname1 holds "admin".
bool admin_signed_in();
// "admin" for the administrator, else the signed-in user's address.
const char* mailbox_owner();

}  // namespace app
