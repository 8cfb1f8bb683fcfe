/*
 * Serves key presses one byte at a time from a string, which a pipe can refill when it runs out,
 * and throws ExitRequest when no key is left or an interrupt has arrived.
 */
#include "screen/headless_backend.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "screen/interrupt.h"

namespace screen {

HeadlessBackend::HeadlessBackend(std::string keys) : keys_(std::move(keys)) {}

std::unique_ptr<HeadlessBackend> HeadlessBackend::from_pipe(int fd) {
  auto backend = std::make_unique<HeadlessBackend>(std::string());
  backend->pipe_fd_ = fd;
  return backend;
}

bool HeadlessBackend::read_more() {
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(pipe_fd_, chunk, sizeof chunk);
    if (got > 0) {
      keys_.assign(chunk, static_cast<std::size_t>(got));  // what was taken is done with
      next_ = 0;
      return true;
    }
    if (got < 0 && errno == EINTR && !interrupted()) continue;
    if (got < 0 && errno == EINTR) throw ExitRequest{interrupt_status(), ""};
    // Reached at the pipe's end and on a read error alike; with the descriptor forgotten, later
    // calls report no more keys without reading again.
    pipe_fd_ = -1;
    return false;
  }
}

int HeadlessBackend::read_key() {
  if (interrupted()) throw ExitRequest{interrupt_status(), ""};
  if (next_ >= keys_.size() && (pipe_fd_ < 0 || !read_more()))
    throw ExitRequest{3, "zjmail: no more keys"};
  // Unsigned, so that bytes above 127 do not become negative codes.
  const auto code = static_cast<unsigned char>(keys_[next_++]);
  return code == '\n' || code == '\r' ? 13 : code;
}

}  // namespace screen
