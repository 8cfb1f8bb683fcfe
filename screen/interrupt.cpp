#include "screen/interrupt.h"

#include <csignal>
#include <initializer_list>

#include "base/interrupt.h"

namespace screen {
namespace {

extern "C" void on_signal(int sig) { base::set_termination_signal(sig); }

}  // namespace

void install_interrupt_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

bool interrupted() { return base::termination_requested(); }
int interrupt_status() { return 128 + base::termination_signal(); }

}  // namespace screen
