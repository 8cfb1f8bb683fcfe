#include "app/folder/start.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/folder/client.h"
#include "app/folder/privileges.h"
#include "app/folder/wire.h"
#include "files/disk.h"

namespace app {

namespace {

// The screen process of a shared run has no folder of its own: a file operation that does not
// go through the helper fails rather than use the files of the folder it was started in.
class NoDisk : public files::Disk {
 public:
  Status open_read(std::string_view, std::unique_ptr<files::ReadFile>*) override { return no(); }
  Status open_append(std::string_view, std::unique_ptr<files::WriteFile>*) override { return no(); }
  Status open_write(std::string_view, std::unique_ptr<files::WriteFile>*) override { return no(); }
  Status rename(std::string_view, std::string_view) override { return no(); }
  Status remove(std::string_view) override { return no(); }
  Status sync_dir() override { return no(); }
  Status lock_dir(std::unique_ptr<files::DirLock>*) override { return no(); }

 private:
  static Status no() {
    return Status::error("the shared folder is reached through its helper only");
  }
};

}  // namespace

class SharedConnection {
 public:
  SharedConnection(int socket, pid_t helper) : socket_(socket), helper_(helper), client_(socket) {
    mail::use_folder(&client_);
  }
  ~SharedConnection() {
    mail::use_folder(nullptr);
    ::close(socket_);
    while (::waitpid(helper_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  SharedConnection(const SharedConnection&) = delete;
  SharedConnection& operator=(const SharedConnection&) = delete;

 private:
  int socket_;
  pid_t helper_;
  ClientFolder client_;
  NoDisk no_disk_;
  files::DiskOverride no_files_{no_disk_};
};

namespace {

// The helper's first frame: whether it can serve.
std::string helper_ready(int socket) {
  std::vector<std::uint8_t> frame;
  if (!wire::receive_frame(socket, &frame).ok()) return "the shared folder's helper did not start";
  wire::Reader reader(frame);
  const Status ready = reader.status();
  if (!reader.whole() || reader.kind() != wire::Kind::kDone)
    return "the shared folder's helper did not start";
  return ready.message();
}

}  // namespace

FolderStart start_folder(bool shared, const SharedPaths& paths) {
  note_how_started();
  if (started_set_group_id()) forget_untrusted_settings();
  if (!shared) {
    drop_group_for_good();
    return {};
  }
  int sockets[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    drop_group_for_good();
    return {nullptr,
            std::string("cannot start the shared folder's helper: ") + std::strerror(errno)};
  }
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::close(sockets[0]);
    run_helper(sockets[1], paths);
  }
  drop_group_for_good();
  ::close(sockets[1]);
  if (helper < 0) {
    ::close(sockets[0]);
    return {nullptr,
            std::string("cannot start the shared folder's helper: ") + std::strerror(errno)};
  }
  auto connection = std::make_shared<SharedConnection>(sockets[0], helper);
  std::string error = helper_ready(sockets[0]);
  if (!error.empty()) return {nullptr, std::move(error)};
  return {std::move(connection), {}};
}

}  // namespace app
