#pragma once
// SIGINT, SIGTERM and SIGHUP only set a flag; the backends end the program at the next wait,
// so a file operation under way always runs to its end.

namespace screen {

void install_interrupt_handlers();
bool interrupted();
// The signal's exit status (128 + signal number) once interrupted.
int interrupt_status();

}  // namespace screen
