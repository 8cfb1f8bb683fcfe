#pragma once
// No display at all: keys come from a script and delays pass on a virtual clock.

#include <cstdint>
#include <memory>
#include <string>

#include "screen/backend.h"

namespace screen {

class HeadlessBackend : public Backend {
 public:
  // Every byte of `keys` is one key press with that code; a line feed or a carriage return
  // is the Enter key (13).
  explicit HeadlessBackend(std::string keys);

  void present(const Scene&) override {}
  // Throws ExitRequest{3, "zjmail: no more keys"} once the script is used up.
  int read_key() override;
  // Delays take no time: the trace records them, and nothing here waits.
  void delay(int) override {}
  bool shows_picture() const override { return false; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

}  // namespace screen
