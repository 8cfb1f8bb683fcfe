#pragma once
// Who is at the other end of a Unix socket, as the kernel recorded it when the connection was
// made (SO_PEERCRED): nothing the client says can change it.

#include <sys/types.h>

#include "base/status.h"

namespace service {

struct Peer {
  uid_t uid = 0;
  gid_t gid = 0;
  pid_t pid = 0;
};

base::Status peer_of(int fd, Peer* peer);

}  // namespace service
