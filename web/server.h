#pragma once
// `zjmail serve`'s server: HTTP for the page, a WebSocket a session, one program a session.

#include "web/options.h"

namespace web {

// Listens, prints "zjmail serve: URL" on standard output once it does, and serves until SIGTERM
// or SIGINT, when every session's program is ended and waited for. The exit status: 0 then, 2
// when it could not start (with the reason on standard error).
int run_server(const ServeOptions& options);

}  // namespace web
