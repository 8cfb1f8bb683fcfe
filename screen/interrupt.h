#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl+\\ in a terminal) only set a flag (base/interrupt.h); the backends end the program
// at the next wait for a key. A file call the signal interrupts is not retried and a wait for
// the folder's lock gives up, so the program reaches that wait soon, its files whole.

namespace screen {

void install_interrupt_handlers();
// From the program's first moment until its handlers are installed (or, for a command beside
// the screens, until the signals' own actions apply again) the signals wait, pending: one that
// comes while the program starts then ends it as at any later moment, with 128 + N.
void hold_interrupts();
void release_interrupts();
bool interrupted();
// The signal's exit status (128 + signal number) once interrupted.
int interrupt_status();

}  // namespace screen
