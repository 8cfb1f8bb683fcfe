#pragma once
// The folder service's listening socket. Started by the system through its socket unit, the
// service takes the socket it is handed (descriptor 3, when LISTEN_PID names this process and
// LISTEN_FDS is 1); started by root in the foreground, it makes the socket itself: its folder
// (mode 0755) when missing, a stale socket removed, the socket open to every login (0666). Run
// by anyone else without a socket handed to it, it refuses.

#include "base/status.h"

namespace service {

base::Status listening_socket(const char* path, int* fd);

}  // namespace service
