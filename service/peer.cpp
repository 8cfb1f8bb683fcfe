/*
 * Asks the kernel for the credentials of a socket's other end; when the query fails, *peer is left
 * as it was and the error carries the reason.
 */
#include "service/peer.h"

#include <sys/socket.h>

#include <cerrno>

#include "base/posix_file.h"

namespace service {

base::Status peer_of(int fd, Peer* peer) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
    return base::Status::error("could not tell who connected: " + base::plain_reason(errno));
  *peer = Peer{credentials.uid, credentials.gid, credentials.pid};
  return base::Status::success();
}

}  // namespace service
