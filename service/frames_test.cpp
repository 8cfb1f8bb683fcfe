/*
 * Runs receive_frame and send_frame over a local socket pair, with the test itself playing the
 * peer. The fixture reads on fds_[0] and writes raw bytes or whole frames on fds_[1], so a case
 * can stop at any byte of a frame. Limits of 200 ms keep the stalled cases short.
 */
#include "service/frames.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace service {
namespace {

using std::chrono::milliseconds;

class FramesTest : public testing::Test {
 protected:
  FramesTest() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  ~FramesTest() override { close_both(); }
  void close_both() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void peer_sends(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  Status receive(std::vector<std::uint8_t>* frame, const std::atomic<bool>* stop = nullptr) {
    return receive_frame(fds_[0], limits_, stop, frame);
  }

  int fds_[2];
  FrameLimits limits_{64, milliseconds(200), milliseconds(200)};
};

TEST_F(FramesTest, AFrameGoesOverWholeInTheWireLayout) {
  const std::vector<std::uint8_t> payload = {'a', 'b', 'c'};
  ASSERT_TRUE(send_frame(fds_[1], payload, milliseconds(200)).ok());
  std::uint8_t head[4];
  // Peeking leaves the header in the socket, so the receive below still finds the whole frame.
  ASSERT_EQ(::recv(fds_[0], head, 4, MSG_PEEK), 4);
  EXPECT_EQ(std::vector<std::uint8_t>(head, head + 4), (std::vector<std::uint8_t>{3, 0, 0, 0}));
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(receive(&frame).ok());
  EXPECT_EQ(frame, payload);
  ::shutdown(fds_[1], SHUT_WR);
  EXPECT_TRUE(receive(&frame).is_not_found()) << "a hang-up between frames";
}

TEST_F(FramesTest, ABadOrStalledFrameIsRefused) {
  // With a limit of 64, a length of 65 is the first one refused. The second case reads as 16777216
  // only if the last byte counts highest. The two stalls stop inside the length and three bytes
  // short of the payload; the peer's end stays open, so they end by time and not by a hang-up.
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {{65, 0, 0, 0}, "the client sent a request too large"},
      {{0, 0, 0, 1}, "the client sent a request too large"},
      {{0, 0, 0, 0}, "the client sent an empty request"},
      {{5, 0}, "the client took too long to send a request"},
      {{5, 0, 0, 0, 'a', 'b'}, "the client took too long to send a request"},
  };
  for (const auto& [bytes, expected] : cases) {
    // A refused frame can leave bytes unread, which the next case would take for its own header.
    close_both();
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    peer_sends(bytes);
    std::vector<std::uint8_t> frame;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(receive(&frame).message(), expected) << bytes.size();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  }
}

TEST_F(FramesTest, AWaitForAFrameLastsUntilAStop) {
  std::atomic<bool> stop = false;
  std::thread stopper([&] {
    std::this_thread::sleep_for(limits_.frame_time * 2);  // longer than a frame may take
    stop = true;
  });
  std::vector<std::uint8_t> frame;
  // If frame_time also bounded the wait for a first byte, the message after 200 ms would speak of
  // a slow client instead.
  EXPECT_EQ(receive(&frame, &stop).message(), "the service is stopping");
  stopper.join();
}

TEST_F(FramesTest, ASendToAPeerThatDoesNotReadFailsWithinItsTime) {
  const int small = 4096;
  ASSERT_EQ(::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  // 1 MiB is far more than the shrunken send buffer takes, and nobody reads fds_[1], so the send
  // has to stall part way.
  const std::vector<std::uint8_t> answer(1 << 20, 'x');
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(send_frame(fds_[0], answer, milliseconds(200)).message(),
            "the client does not take its answers");
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

}  // namespace
}  // namespace service
