#pragma once
// The program in a web page: `zjmail serve` hands it one end of a socket pair (sequenced
// packets, so a message stays one message) and relays between the other end and the page.
// Frames go out (screen/web/frame_codec.h), keys come in (screen/web/key_codec.h).

#include <memory>

#include "screen/backend.h"

namespace screen {

// The descriptor the server passes the page's connection on.
inline constexpr int kWebSocketFd = 3;

// Takes over `fd`. A closed connection ends a wait with ExitRequest{1}, as closing the window
// does; a signal with ExitRequest{interrupt_status()}. Delays take real time, times `delay_scale`.
std::unique_ptr<Backend> make_web_backend(int fd, double delay_scale);

}  // namespace screen
