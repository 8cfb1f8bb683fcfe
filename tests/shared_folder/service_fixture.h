#pragma once
// The shared folder as installed, in miniature, run as root without touching /etc: the folder
// service built with its paths in a scratch folder of the build tree, started by the system's
// socket activation as a user no account of the machine has, and the logins of two more such
// users. Each test runs in a mount namespace of its own, with a folder of its own bound over
// the scratch paths, so tests run side by side; what a test starts it ends.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "folder/wire.h"
#include "testing/program_run.h"

namespace testing_support {

namespace fs = std::filesystem;

struct Login {
  uid_t uid;
  gid_t gid;
  fs::path home;
};

// One connection to the service, speaking the wire by hand as any client could.
class WireClient {
 public:
  explicit WireClient(int fd) : fd_(fd) {}
  WireClient(WireClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  WireClient& operator=(WireClient&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~WireClient();
  int fd() const { return fd_; }

  base::Status send(const folder::wire::Writer& frame);
  // The next answer's bytes, kind first; empty when the service has closed the connection.
  std::vector<std::uint8_t> answer();
  // Sends the request and returns the answer.
  std::vector<std::uint8_t> ask(const folder::wire::Writer& frame);
  // The hello, answered with success.
  bool greet();
  // The status of a kDone answer (an error when the answer is of another kind).
  base::Status ask_status(const folder::wire::Writer& frame);

 private:
  int fd_;
};

class ServiceFixture : public testing::Test {
 protected:
  static constexpr char kAdminPassword[] = "wizard";

  void SetUp() override;
  void TearDown() override;

  // The settings file, written before start_service.
  void write_config(const std::string& text);
  void write_admin_file(const std::string& text);
  // Starts the service and waits until its socket answers; false when it ended instead (its
  // standard error is then in service_errors()).
  bool start_service();
  // The same, started by root in the foreground, as `zjmail folder-service` does.
  bool start_service_as_root();
  void stop_service();
  std::string service_errors() const;
  pid_t service_pid() const { return service_; }

  // A connection made as `uid` (its effective user id is what the service sees).
  WireClient connect_as(uid_t uid);

  // The program as `user`, with --shared: headless keys, or a command beside the screens with
  // `input` on its standard input (its standard output in *out).
  ProgramRun run_as(const Login& user, const std::string& keys);
  ProgramRun tool_as(const Login& user, const std::vector<std::string>& args,
                     const std::string& input, std::string* out = nullptr);
  pid_t start_as(const Login& user, const std::vector<std::string>& args, int stdin_fd = -1);
  ProgramRun finish(const Login& user, pid_t pid);

  // 0 when `user` can open the file for reading, else the error.
  int open_as(const Login& user, const fs::path& file);
  void register_both();

  const Login& ann() const { return users_[0]; }
  const Login& bob() const { return users_[1]; }
  Login root() const { return {0, 0, base_ / "home0"}; }
  const fs::path& folder() const { return folder_; }
  uid_t service_uid() const { return service_uid_; }

 private:
  fs::path base_, folder_, scratch_;
  uid_t service_uid_ = 0;
  gid_t service_gid_ = 0;
  // `opened`: the socket is made open to every login here, as the socket unit would.
  bool wait_until_serving(bool open_socket);

  pid_t service_ = -1;
  std::vector<Login> users_;
};

}  // namespace testing_support
