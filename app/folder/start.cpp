#include "app/folder/start.h"

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "folder/client.h"
#include "app/folder/privileges.h"
#include "files/disk.h"

namespace app {

using base::Status;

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
    folder::use(&client_);
  }
  ~SharedConnection() {
    folder::use(nullptr);
    ::close(socket_);
    while (::waitpid(helper_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  SharedConnection(const SharedConnection&) = delete;
  folder::ClientFolder& client() { return client_; }
  SharedConnection& operator=(const SharedConnection&) = delete;

 private:
  int socket_;
  pid_t helper_;
  folder::ClientFolder client_;
  NoDisk no_disk_;
  files::DiskOverride no_files_{no_disk_};
};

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
  if (const Status ready = connection->client().hello(); !ready.ok())
    return {nullptr, ready.message()};
  return {std::move(connection), {}};
}

}  // namespace app
