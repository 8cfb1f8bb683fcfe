#pragma once
// `zjmail serve` started for a test on 127.0.0.1 and a port of the system's choice: its address
// read from the one line it prints, its standard error kept, and SIGTERM at the end (SIGKILL
// when it does not end in time), so that no server outlives its test.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

class WebServer {
 public:
  // Starts `zjmail serve --listen=127.0.0.1:0` with `args` and `env` added to the test's
  // environment; throws std::runtime_error, with what the server said, when no address line
  // comes within ten seconds.
  explicit WebServer(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env = {});
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // "http://127.0.0.1:PORT/", as printed.
  const std::string& url() const { return url_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }

  // Sends SIGTERM and waits at most `limit`: the exit status (128 + the signal when one ended
  // it), or -1 when it was still running and had to be killed.
  int terminate(std::chrono::milliseconds limit);
  // The pids of its processes now running (the programs of its sessions).
  std::vector<pid_t> children() const;
  std::string error_output() const;

 private:
  std::filesystem::path scratch_;
  pid_t pid_ = -1;
  std::string url_;
  int port_ = 0;
};

}  // namespace testing_support
