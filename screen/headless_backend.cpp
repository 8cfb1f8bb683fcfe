#include "screen/headless_backend.h"

#include <utility>

#include "screen/interrupt.h"

namespace screen {

HeadlessBackend::HeadlessBackend(std::string keys) : keys_(std::move(keys)) {}

int HeadlessBackend::read_key() {
  if (interrupted()) throw ExitRequest{interrupt_status(), ""};
  if (next_ >= keys_.size()) throw ExitRequest{3, "zjmail: no more keys"};
  const auto code = static_cast<unsigned char>(keys_[next_++]);
  return code == '\n' || code == '\r' ? 13 : code;
}

}  // namespace screen
