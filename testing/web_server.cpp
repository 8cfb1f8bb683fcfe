/*
 * Runs the server as a child process for as long as a test needs it. The constructor forks, sends
 * the child's standard error to a scratch file and its standard output into a pipe, and takes the
 * address and port from the first line that arrives. A failed start and the destructor both end
 * the child through terminate(), which also reaps it and forgets its pid. Processes are looked up
 * in /proc, so this needs Linux.
 */
#include "testing/web_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testing_support {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kAddressLine[] = "zjmail serve: ";

// Reads standard output until its first line; "" when none came by `deadline`.
std::string first_line(int fd, Clock::time_point deadline) {
  std::string line;
  for (;;) {
    // Worked out afresh on each pass, so a poll cut short by a signal or a slow trickle of bytes
    // cannot extend the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) return "";
    if (c == '\n') return line;
    line += c;
  }
}

// A process that has ended and waits only to be reaped.
bool ended(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  // The program name in parentheses may itself hold a ')', so the last one counts: in "12 (a) b) Z
  // 1" the state Z stands two places after it. A process already gone gives an empty text and
  // counts as ended.
  const auto name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.compare(name_end + 2, 1, "Z") == 0;
}

}  // namespace

WebServer::WebServer(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
  std::string pattern = (fs::temp_directory_path() / "zjmail-serve-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a scratch folder");
  scratch_ = pattern;
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  std::vector<std::string> argv_text = {ZJMAIL_BINARY, "serve", "--listen=127.0.0.1:0"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  const std::string err = (scratch_ / "stderr").string();
  pid_ = ::fork();
  if (pid_ == 0) {
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    if (err_fd < 0 || null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(out[1], 1) < 0 ||
        ::dup2(err_fd, 2) < 0)
      _exit(127);
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ::close(out[1]);
  const std::string line = first_line(out[0], Clock::now() + std::chrono::seconds(10));
  ::close(out[0]);  // nothing more is printed; a write would end it with SIGPIPE, not hang it
  const auto at = line.rfind(':');
  // The destructor does not run when a constructor throws, so the child has to be ended here.
  if (pid_ < 0 || line.rfind(kAddressLine, 0) != 0 || at == std::string::npos) {
    const std::string said = error_output();
    terminate(std::chrono::seconds(2));
    throw std::runtime_error("zjmail serve printed no address (\"" + line +
                             "\"); it said: " + said);
  }
  url_ = line.substr(sizeof kAddressLine - 1);
  port_ = std::atoi(line.c_str() + at + 1);
}

WebServer::~WebServer() {
  terminate(std::chrono::seconds(10));
  std::error_code ignored;
  fs::remove_all(scratch_, ignored);
}

int WebServer::terminate(std::chrono::milliseconds limit) {
  // Makes a repeated call harmless; kill() with -1 would signal every process the test may reach.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + limit;
  int status = 0;
  int result = -1;
  for (;;) {
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (Clock::now() >= deadline) {
      // Listed before the server is killed, because its /proc entry is what names them.
      for (const pid_t child : children()) ::kill(child, SIGKILL);
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
  return result;
}

std::vector<pid_t> WebServer::children() const {
  std::vector<pid_t> pids;
  if (pid_ <= 0) return pids;
  std::error_code ec;
  // Linux keeps a list of children for each thread, so all threads have to be asked.
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child; in >> child;)
      if (!ended(child)) pids.push_back(child);
  }
  return pids;
}

std::string WebServer::error_output() const {
  std::ifstream in(scratch_ / "stderr", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace testing_support
