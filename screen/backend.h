#pragma once
// A backend shows finished frames and hands in keys and time. Drawing never waits for it.

#include <string>

#include "screen/scene.h"

namespace screen {

// Thrown by a backend when the program must end: the window was closed, a signal arrived,
// or a scripted run used up its keys. main() turns it into the exit status.
struct ExitRequest {
  int status;
  std::string reason;  // printed on standard error when not empty
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void present(const Scene& scene) = 0;
  // Blocks until a key is pressed and returns its code page 437 code: Enter 13,
  // Backspace 8, Tab 9, Escape 27. Throws ExitRequest when no key can come.
  virtual int read_key() = 0;
  virtual void delay(int ms) = 0;
  // Whether present() looks at the scene's picture. Composing it costs more than the rest of a
  // key press, so a backend that never does is handed an out-of-date one.
  virtual bool shows_picture() const { return true; }
};

}  // namespace screen
