#pragma once

namespace app {

// The whole program: start-up, the splash, then the start menu until Exit. Returns the exit
// status (1 when the user chooses Exit).
int run_program();

// The splash figure: 201 steps of eight growing segments, 10 ms apart.
void splash();

}  // namespace app
