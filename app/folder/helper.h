#pragma once

#include <chrono>
// The shared folder's helper: a process of its own, forked before anything else is started,
// that keeps the program's group and does the record work of the shared folder and nothing
// else. It loads nothing, reads none of the user's settings, and ignores the signals a
// terminal sends its whole process group, so a file operation under way always runs to its
// end; it ends when the screen process closes its end of the socket.

namespace app {

// A sign-in is answered only after this pause, whether it succeeds or not: a pause after
// failures alone would tell a failure early to whoever kills the program while it lasts.
inline constexpr std::chrono::milliseconds kSignInPause{2000};

struct SharedPaths {
  const char* folder;      // /var/lib/zjmail when installed
  const char* admin_file;  // /etc/zjmail/admin-password when installed
};

// The helper's whole life, in the forked child: checks the folder and the administrator's
// file, answers the first frame with whether it can serve (a status with the reason), then
// serves the screen process on `socket` until it closes. Never returns.
[[noreturn]] void run_helper(int socket, const SharedPaths& paths);

}  // namespace app
