#include "base/interrupt.h"

#include <csignal>

namespace base {
namespace {

volatile std::sig_atomic_t g_signal = 0;

}  // namespace

void set_termination_signal(int sig) { g_signal = sig; }
int termination_signal() { return g_signal; }
bool termination_requested() { return g_signal != 0; }

}  // namespace base
