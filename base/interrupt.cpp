#include "base/interrupt.h"

#include <atomic>

namespace base {
namespace {

// An atomic, not a volatile sig_atomic_t: the handler may run on any thread of the program
// (the service's among them) while others read the flag, and only a lock-free atomic is both
// safe in a handler and free of a data race between threads.
std::atomic<int> g_signal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void set_termination_signal(int sig) { g_signal.store(sig, std::memory_order_relaxed); }
int termination_signal() { return g_signal.load(std::memory_order_relaxed); }
bool termination_requested() { return termination_signal() != 0; }

}  // namespace base
