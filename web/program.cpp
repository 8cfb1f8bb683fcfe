/*
 * Starts a session's program on one end of a socket pair and turns its wait status into an exit
 * status. The environment and argument strings are built first, then lent as pointer arrays to the
 * spawn, which also sets the child's descriptors and signals. The caller gets the pid, to be
 * reaped, and the server's end, to be closed.
 */
#include "web/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

extern char** environ;

namespace web {
namespace {

// The server's environment, with the client's address in place of any it had.
std::vector<std::string> program_environment(const std::string& client) {
  std::vector<std::string> env;
  // With the "=" in the prefix, a variable whose name merely begins the same way is kept.
  const std::string prefix = std::string(kClientVariable) + "=";
  for (char** e = environ; *e; ++e)
    if (std::string_view(*e).rfind(prefix, 0) != 0) env.emplace_back(*e);
  env.push_back(prefix + client);
  return env;
}

// The pointers lead into `strings`, which must stay alive and unchanged while they are used; the
// null ends the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// What the server set for itself is not the program's: it starts with the signals' own actions
// and nothing blocked, as from a shell.
int spawn(pid_t* pid, const std::string& program, std::vector<std::string>& argv,
          std::vector<std::string>& env, int child_end) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Actions run in the order added: the socket moves to 3 first, as it could itself be 0 or 1 and
  // be replaced by the opens below. The copy at 3 loses close-on-exec.
  posix_spawn_file_actions_adddup2(&files, child_end, 3);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, as SIGPIPE is in the server, so it is reset by
  // name.
  for (int sig : {SIGPIPE, SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  auto args = pointers(argv);
  auto envp = pointers(env);
  // The error is the return value, not errno.
  const int error = posix_spawn(pid, program.c_str(), &files, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
  return error;
}

}  // namespace

StartedProgram start_program(const std::string& program, const std::vector<std::string>& args,
                             const std::string& client, std::size_t keys_max) {
  int pair[2];
  // SOCK_SEQPACKET keeps message boundaries, so one receive yields one whole frame.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
    return {-1, -1, std::string("cannot make a socket pair: ") + std::strerror(errno)};
  // Keys beyond this wait in the session's own bounded queue, where they are counted.
  const int buffer = static_cast<int>(keys_max);
  ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  auto env = program_environment(client);
  pid_t pid = -1;
  // The child's end is closed here afterwards, or the server would never read end of file when the
  // program exits.
  const int error = spawn(&pid, program, argv, env, pair[1]);
  ::close(pair[1]);
  if (error != 0) {
    ::close(pair[0]);
    return {-1, -1, "cannot start " + program + ": " + std::strerror(error)};
  }
  ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  return {pid, pair[0], {}};
}

// Exit code 2 gives 2; death by SIGKILL (9) gives 137.
int exit_status(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 255;
}

}  // namespace web
