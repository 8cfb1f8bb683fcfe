/*
 * Turns four termination signals into a flag that callers poll. One list drives both the handlers
 * and the mask, so the signals held are exactly the ones handled.
 */
#include "screen/interrupt.h"

#include <csignal>
#include <initializer_list>

#include "base/interrupt.h"

namespace screen {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void on_signal(int sig) { base::set_termination_signal(sig); }

void mask_interrupts(int how) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kTerminationSignals) sigaddset(&set, sig);
  sigprocmask(how, &set, nullptr);
}

}  // namespace

void install_interrupt_handlers() {
  // The flags stay zero: without SA_RESTART, a blocking call such as read fails with EINTR instead
  // of resuming.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : kTerminationSignals) sigaction(sig, &sa, nullptr);
}

void hold_interrupts() { mask_interrupts(SIG_BLOCK); }
void release_interrupts() { mask_interrupts(SIG_UNBLOCK); }

bool interrupted() { return base::termination_requested(); }
int interrupt_status() { return 128 + base::termination_signal(); }

}  // namespace screen
