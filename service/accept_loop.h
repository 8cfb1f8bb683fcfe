#pragma once
// The service's connections, served side by side: each on a thread of its own, so that a
// client that is slow, stopped or flooding holds up only itself. Beyond the number of
// connections the settings allow in all, a connection is closed at once, before any thread is
// spent on it.

#include <atomic>
#include <functional>

#include "base/status.h"
#include "service/config.h"
#include "service/peer.h"

namespace service {

// Makes SIGTERM, SIGINT and SIGHUP set the termination flag (base/interrupt.h) that every wait
// of the service reads, and nothing more.
void end_on_termination_signals();

// Accepts connections on `listener` until a termination signal or *stop, handing each to
// `serve` with its peer on a thread of its own, and closing it when `serve` returns. On the way
// out it stops accepting, sets *stop so that connections waiting for their next frame end, and
// waits for every request under way to finish.
base::Status serve_connections(int listener, const Config& config, std::atomic<bool>* stop,
                               const std::function<void(int fd, const Peer& peer)>& serve);

}  // namespace service
