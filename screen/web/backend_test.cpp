/*
 * Runs the web backend with the test playing the server over a sequenced-packet socket pair, so
 * each send arrives as one message. Keys go in through type(), pictures through present(), and
 * frame() takes out at most one frame without waiting. The cases cover when a frame is sent, how
 * keys are queued and decoded, and how a closed peer or a signal ends a wait.
 */
#include "screen/web/backend.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "base/interrupt.h"
#include "screen/web/frame_codec.h"

namespace screen {
namespace {

// The backend on one end of a socket pair, the test as the server on the other.
class WebBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    // The backend owns pair[0] and closes it when destroyed; the test closes only its own end, and
    // sets server_ to -1 where it does so early.
    backend_ = make_web_backend(pair[0], 1.0);
    server_ = pair[1];
  }
  void TearDown() override {
    if (server_ >= 0) ::close(server_);
  }
  void type(const std::string& keys) {
    ASSERT_EQ(::send(server_, keys.data(), keys.size(), 0), static_cast<ssize_t>(keys.size()));
  }
  // The next frame the backend sent, or empty when none is waiting.
  std::string frame() {
    std::string message(1 << 18, '\0');
    // With no frame waiting, recv returns -1 at once instead of blocking, and the message is cut
    // to nothing.
    const ssize_t got = ::recv(server_, message.data(), message.size(), MSG_DONTWAIT);
    message.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return message;
  }
  void present(const Framebuffer& picture) {
    const ConsoleCells cells;
    backend_->present(Scene{true, picture, cells, {}});
  }

  std::unique_ptr<Backend> backend_;
  int server_ = -1;
};

TEST_F(WebBackendTest, ThePageGetsThePictureWholeThenItsChanges) {
  Framebuffer picture, page;
  picture.bar(10, 10, 100, 50, kYellow);
  present(picture);
  // Only apply_frame() changes page, so equality shows that the frames alone carry the picture.
  ASSERT_TRUE(web::apply_frame(frame(), page));
  EXPECT_EQ(page, picture);
  present(picture);
  EXPECT_EQ(frame(), "") << "nothing changed";
  picture.line(0, 300, 639, 300, kRed);
  present(picture);
  const std::string change = frame();
  ASSERT_FALSE(change.empty());
  EXPECT_EQ(change[0], static_cast<char>(web::FrameKind::kChange));
  ASSERT_TRUE(web::apply_frame(change, page));
  EXPECT_EQ(page, picture);
}

TEST_F(WebBackendTest, KeysTypedAheadHoldBackTheFrameUntilTheProgramWaits) {
  Framebuffer picture;
  present(picture);
  // Takes the first frame off the socket, so that the empty result below means none was sent for
  // the second picture.
  frame();
  type("ab");
  picture.bar(0, 0, 7, 15, kWhite);
  present(picture);
  EXPECT_EQ(frame(), "") << "the program has keys to take first";
  EXPECT_EQ(backend_->read_key(), 'a');
  EXPECT_EQ(backend_->read_key(), 'b');
  // Both keys are read and no message waits, so this picture is sent and the one held back is
  // dropped.
  present(picture);
  EXPECT_NE(frame(), "") << "waiting now, it shows what it waits on";
}

TEST_F(WebBackendTest, KeysComeAsThePageSendsThem) {
  type("\r\x1b");
  type("\xc3\xa9");  // é
  EXPECT_EQ(backend_->read_key(), 13);
  EXPECT_EQ(backend_->read_key(), 27);
  // The two UTF-8 bytes of é make one key, its code page 437 number.
  EXPECT_EQ(backend_->read_key(), 0x82);
}

TEST_F(WebBackendTest, APageThatHasGoneEndsTheProgramAsAClosedWindowDoes) {
  type("x");
  ::close(server_);
  server_ = -1;
  EXPECT_EQ(backend_->read_key(), 'x') << "what came before is still taken";
  try {
    // The queue is empty and the other end closed, so the wait finds the connection ended and
    // throws.
    backend_->read_key();
    ADD_FAILURE() << "a key from a page that has gone";
  } catch (const ExitRequest& exit) {
    EXPECT_EQ(exit.status, 1);
  }
}

// The server ends a cut-off page's program with SIGTERM: the keys it had taken must not keep it
// drawing for nobody.
TEST_F(WebBackendTest, ASignalEndsTheProgramThoughKeysWereTypedAhead) {
  type("abc");
  // The three keys come in one message, so b and c are already queued when the signal is set.
  EXPECT_EQ(backend_->read_key(), 'a');
  base::set_termination_signal(SIGTERM);
  int status = 0;
  try {
    backend_->read_key();
  } catch (const ExitRequest& exit) {
    status = exit.status;
  }
  // The signal outlives this backend, so it is cleared before later tests wait for keys.
  base::set_termination_signal(0);
  EXPECT_EQ(status, 128 + SIGTERM) << "a key typed ahead was taken after the signal";
}

TEST_F(WebBackendTest, APageThatGoesDuringADelayEndsIt) {
  ::close(server_);
  server_ = -1;
  // A delay waits on the socket, not just the clock, so the closed end wakes it early.
  EXPECT_THROW(backend_->delay(10'000), ExitRequest) << "not after ten seconds";
}

}  // namespace
}  // namespace screen
