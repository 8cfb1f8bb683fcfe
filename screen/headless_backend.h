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
  // Keys read from `fd` (a pipe) only as they are wanted, waiting for each, so that whoever
  // writes them can go step by step; the end of the pipe is the end of the keys.
  static std::unique_ptr<HeadlessBackend> from_pipe(int fd);

  void present(const Scene&) override {}
  // Throws ExitRequest{3, "zjmail: no more keys"} once the script is used up.
  int read_key() override;
  // Delays take no time: the trace records them, and nothing here waits.
  void delay(int) override {}
  bool shows_picture() const override { return false; }

 private:
  // Waits for more keys from the pipe; false at its end.
  bool read_more();

  std::string keys_;
  std::size_t next_ = 0;
  int pipe_fd_ = -1;
};

}  // namespace screen
