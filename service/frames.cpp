/*
 * Moves length-prefixed frames over a stream socket in both directions. Reads and writes do not
 * block and follow a poll of at most 100 ms, so a waiting loop comes round often enough to notice
 * a termination signal or a passed deadline. receive_frame waits without limit for the first byte;
 * from then on one deadline covers the rest of the frame, as one covers the whole answer in
 * send_frame.
 */
#include "service/frames.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "base/interrupt.h"
#include "base/posix_file.h"

namespace service {
namespace {

using Clock = std::chrono::steady_clock;
// How often a wait for the next frame looks at the stop flag and the termination signal.
constexpr std::chrono::milliseconds kLook(100);

bool stopping(const std::atomic<bool>* stop) {
  return base::termination_requested() || (stop != nullptr && stop->load());
}

// Waits up to `wait` for `events` on fd: 1 ready, 0 not yet, -1 failed.
int await(int fd, short events, std::chrono::milliseconds wait) {
  struct pollfd p {fd, events, 0};
  // A negative timeout would make poll wait for ever, so it is raised to 0. An interrupted poll
  // counts as not ready, which sends the caller round its loop to look at the signal.
  const int ready = ::poll(&p, 1, static_cast<int>(std::max<long>(0, wait.count())));
  if (ready < 0) return errno == EINTR ? 0 : -1;
  return ready;
}

std::chrono::milliseconds left(Clock::time_point deadline) {
  // Rounded up, so that 0.3 ms left gives 1 and not 0, which the callers take as time run out.
  return std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
}

// Reads exactly bytes.size() bytes before `deadline`.
Status read_until(int fd, std::span<std::uint8_t> bytes, Clock::time_point deadline) {
  std::size_t got = 0;
  while (got < bytes.size()) {
    if (base::termination_requested()) return Status::error("the service is stopping");
    // Tested on each pass, even while bytes arrive, so a client that sends one byte at a time
    // gains no extra time.
    const auto wait = left(deadline);
    if (wait.count() <= 0) return Status::error("the client took too long to send a request");
    if (await(fd, POLLIN, std::min(wait, kLook)) < 0) return base::from_errno(errno);
    const ssize_t n = ::recv(fd, bytes.data() + got, bytes.size() - got, MSG_DONTWAIT);
    if (n == 0) return Status::error("the client hung up in the middle of a request");
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return base::from_errno(errno);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  return Status::success();
}

}  // namespace

Status receive_frame(int fd, const FrameLimits& limits, const std::atomic<bool>* stop,
                     std::vector<std::uint8_t>* frame) {
  // The first byte is read alone: it starts the clock, and a hang-up before it is the ordinary end
  // of a connection, not_found instead of an error.
  std::uint8_t first = 0;
  for (;;) {
    if (stopping(stop)) return Status::error("the service is stopping");
    const int ready = await(fd, POLLIN, kLook);
    if (ready < 0) return base::from_errno(errno);
    if (ready == 0) continue;
    const ssize_t n = ::recv(fd, &first, 1, MSG_DONTWAIT);
    if (n == 0) return Status::not_found("the client hung up");
    if (n == 1) break;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return base::from_errno(errno);
  }
  const auto deadline = Clock::now() + limits.frame_time;
  std::uint8_t rest[3];
  if (Status read = read_until(fd, rest, deadline); !read.ok()) return read;
  // Bytes 65, 0, 0, 0 give 65; bytes 0, 0, 0, 1 give 1 << 24, which is 16777216.
  const std::uint32_t size = std::uint32_t{first} | std::uint32_t{rest[0]} << 8 |
                             std::uint32_t{rest[1]} << 16 | std::uint32_t{rest[2]} << 24;
  if (size == 0) return Status::error("the client sent an empty request");
  // Comes before the resize, so that a length the client merely claims cannot make the service
  // allocate more than max_bytes.
  if (size > limits.max_bytes) return Status::error("the client sent a request too large");
  frame->resize(size);
  return read_until(fd, *frame, deadline);
}

Status send_frame(int fd, std::span<const std::uint8_t> payload, std::chrono::milliseconds send_time) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + payload.size());
  // Lowest byte first: a payload of 300 bytes gets the header 44, 1, 0, 0.
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<std::uint8_t>(payload.size() >> shift));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  const auto deadline = Clock::now() + send_time;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (base::termination_requested()) return Status::error("the service is stopping");
    const auto wait = left(deadline);
    if (wait.count() <= 0) return Status::error("the client does not take its answers");
    if (await(fd, POLLOUT, std::min(wait, kLook)) < 0) return base::from_errno(errno);
    const ssize_t n =
        ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return base::from_errno(errno);
    if (n > 0) sent += static_cast<std::size_t>(n);
  }
  return Status::success();
}

}  // namespace service
