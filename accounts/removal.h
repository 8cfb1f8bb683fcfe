#pragma once
// The removal screen's answer once the user has said yes (the protocol is rules/removal.h).

namespace accounts {

// Removes the signed-in user's account records and both mailbox files, says so under the
// removal question and waits for a key. False when the account file could not be rewritten:
// then nothing was removed and the user stays signed in.
bool removeacc();

}  // namespace accounts
