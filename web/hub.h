#pragma once
// What every connection of the server shares: its settings, its limits, and the programs of
// its sessions, by process id, for the reaper to tell each session when its program ends.

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <map>
#include <memory>
#include <string>

#include "web/attempts.h"
#include "web/options.h"
#include "web/origins.h"

namespace web {

class Running {
 public:
  virtual ~Running() = default;
  // The program's exit status, once it has been waited for.
  virtual void program_ended(int status) = 0;
};

struct Hub {
  Hub(boost::asio::io_context& context, const ServeOptions& serve_options)
      : io(context),
        options(serve_options),
        origins(options.origins),
        attempts(options.attempts_per_minute) {}

  boost::asio::io_context& io;
  const ServeOptions& options;
  Origins origins;
  AttemptLimit attempts;
  int sessions = 0;       // accepted upgrades whose session has not yet gone
  bool stopping = false;  // SIGTERM came: no new sessions
  std::map<pid_t, std::shared_ptr<Running>> programs;
};

}  // namespace web
