/*
 * Checks peer_of on socket pairs, whose ends both belong to the process that made them, and on a
 * pipe, which has no peer to report.
 */
#include "service/peer.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace service {
namespace {

// The end is made in a forked child, so that the pid seen is another process's.
TEST(PeerTest, TheOtherEndIsTheProcessThatMadeTheConnection) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  Peer peer;
  ASSERT_TRUE(peer_of(fds[0], &peer).ok());
  EXPECT_EQ(peer.uid, ::getuid());
  EXPECT_EQ(peer.gid, ::getgid());
  EXPECT_EQ(peer.pid, ::getpid());
  ::close(fds[0]);
  ::close(fds[1]);

  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  // The child leaves through _exit, so it never runs the rest of the test program.
  if (child == 0) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) ::_exit(1);
    Peer seen;
    if (!peer_of(pair[0], &seen).ok()) ::_exit(1);
    (void)!::write(pipe_fds[1], &seen, sizeof seen);
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  // The parent has closed its own write end, so a child that failed yields end of file here and
  // not an endless wait.
  ASSERT_EQ(::read(pipe_fds[0], &peer, sizeof peer), static_cast<ssize_t>(sizeof peer));
  ::close(pipe_fds[0]);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(peer.pid, child);
}

TEST(PeerTest, ADescriptorThatIsNoSocketIsRefused) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  Peer peer;
  // rfind from position 0 tests for a prefix, leaving the system's reason open.
  EXPECT_EQ(peer_of(pipe_fds[0], &peer).message().rfind("could not tell who connected: ", 0), 0u);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace service
