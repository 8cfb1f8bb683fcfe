#pragma once
// The termination signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) the program received, or 0. The screen
// layer's handlers set it (screen/interrupt.h); every wait reads it, the file layer's too, so
// that neither a key wait nor a wait for the folder's lock outlasts the signal. The flag is
// reached through functions alone: the window module carries a copy of this code, and its calls
// reach the program's copy, while a variable would be duplicated.

namespace base {

// Async-signal-safe: a single store.
void set_termination_signal(int sig);
int termination_signal();
bool termination_requested();

}  // namespace base
