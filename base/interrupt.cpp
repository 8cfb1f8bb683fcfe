#include "base/interrupt.h"

namespace base {

volatile std::sig_atomic_t g_termination_signal = 0;

}  // namespace base
