#pragma once
// The termination signal (SIGINT, SIGTERM, SIGHUP) the program received, or 0. The screen
// layer's handlers set it (screen/interrupt.h); every wait reads it, the file layer's too, so
// that neither a key wait nor a wait for the folder's lock outlasts the signal.

#include <csignal>

namespace base {

extern volatile std::sig_atomic_t g_termination_signal;

inline bool termination_requested() { return g_termination_signal != 0; }

}  // namespace base
