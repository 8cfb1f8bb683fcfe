#pragma once
// Frames on a stream socket: a 32-bit little-endian length, then that many bytes. The service
// waits as long as it likes for a frame to begin, but a client that begins one and stalls, sends
// one too large, or stops reading its answers cannot hold a service thread: each such case ends
// the connection.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"

namespace service {

using base::Status;

struct FrameLimits {
  std::size_t max_bytes = 16 << 10;                      // the largest frame taken
  std::chrono::milliseconds frame_time{10'000};          // to finish a frame once begun
  std::chrono::milliseconds send_time{10'000};           // for an answer to be taken
};

// Reads one frame into *frame. Waits for its first byte until `stop` is set (null: never) or a
// termination signal; then takes at most limits.frame_time for the rest. not_found when the peer
// hung up between frames; an error for a frame refused, cut off, too slow, or a stop.
Status receive_frame(int fd, const FrameLimits& limits, const std::atomic<bool>* stop,
                     std::vector<std::uint8_t>* frame);

// Sends `payload` as one frame, failing when the peer has not taken it all within `send_time`.
// Never raises SIGPIPE.
Status send_frame(int fd, std::span<const std::uint8_t> payload, std::chrono::milliseconds send_time);

}  // namespace service
