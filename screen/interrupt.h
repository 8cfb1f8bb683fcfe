#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGQUIT (Ctrl+\\ in a terminal) only set a flag (base/interrupt.h); the backends end the program
// at the next wait for a key. A file call the signal interrupts is not retried and a wait for
// the folder's lock gives up, so the program reaches that wait soon, its files whole.

namespace screen {

void install_interrupt_handlers();
bool interrupted();
// The signal's exit status (128 + signal number) once interrupted.
int interrupt_status();

}  // namespace screen
