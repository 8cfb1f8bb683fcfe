#pragma once
// One session's program: `zjmail --backend=web` with the page's connection on a socket pair.

#include <sys/types.h>

#include <string>
#include <vector>

namespace web {

// The environment variable that tells a session's program the address of its client, which it
// tags its connection to the folder service with.
inline constexpr char kClientVariable[] = "ZJMAIL_WEB_CLIENT";

struct StartedProgram {
  pid_t pid = -1;
  int fd = -1;        // the server's end of the pair, non-blocking and close-on-exec
  std::string error;  // why it could not start, when pid is -1
};

// Starts `program` with `args`, the other end of the pair as descriptor 3, nothing on standard
// input and output, the server's standard error, and `client` in kClientVariable. The server's
// end takes at most about `keys_max` bytes before a send would block.
StartedProgram start_program(const std::string& program, const std::vector<std::string>& args,
                             const std::string& client, std::size_t keys_max);

// A wait status as an exit status: the program's own, or 128 + the signal that ended it.
int exit_status(int wait_status);

}  // namespace web
