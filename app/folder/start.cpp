/*
 * Settles whether the run works in-process or through the folder service. For a shared run,
 * start_folder connects the socket, wraps it in a SharedConnection and then exchanges the hello,
 * and a failure at either step comes back as an error text with no connection. While the
 * connection lives, its client is the folder in use and direct file operations fail, so the caller
 * has to keep the returned pointer for as long as it needs the folder.
 */
#include "app/folder/start.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/disk.h"
#include "folder/client.h"

namespace app {

using base::Status;

namespace {

// A shared run has no folder of its own: a file operation that does not go through the
// service fails rather than use the files of the folder it was started in.
class NoDisk : public files::Disk {
 public:
  Status open_read(std::string_view, std::unique_ptr<files::ReadFile>*) override { return no(); }
  Status open_append(std::string_view, std::unique_ptr<files::WriteFile>*) override { return no(); }
  Status open_write(std::string_view, std::unique_ptr<files::WriteFile>*) override { return no(); }
  Status rename(std::string_view, std::string_view) override { return no(); }
  Status remove(std::string_view) override { return no(); }
  Status sync_dir() override { return no(); }
  Status lock_dir(const files::LockSet&, files::LockWait,
                  std::unique_ptr<files::DirLock>*) override {
    return no();
  }
  Status look_up(std::string_view, files::Entry*) override { return no(); }
  Status list_folder(std::vector<files::Entry>*) override { return no(); }

 private:
  static Status no() {
    return Status::error("the shared folder is reached through its folder service only");
  }
};

// The socket, connected; an error says in one line why not.
Status connect_to(const char* path, int* fd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating zero, so a path exactly as long as the array is
  // refused; this check is what keeps the strcpy below within bounds.
  if (std::strlen(path) >= sizeof address.sun_path)
    return Status::error(std::string("the folder service's socket name is too long: ") + path);
  std::strcpy(address.sun_path, path);
  *fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (*fd < 0) return Status::error(std::string("cannot make a socket: ") + std::strerror(errno));
  if (::connect(*fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    return Status::success();
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(*fd);
  *fd = -1;
  // ENOENT means there is no socket file, ECONNREFUSED that nobody listens on it; starting the
  // service answers both, so they share the hint.
  if (error == ENOENT || error == ECONNREFUSED)
    return Status::error(std::string("the folder service is not running (nothing answers at ") +
                         path +
                         "; as root: systemctl start zjmail-folder.socket, or zjmail "
                         "folder-service)");
  return Status::error(std::string("cannot reach the folder service at ") + path + ": " +
                       std::strerror(error));
}

}  // namespace

class SharedConnection {
 public:
  explicit SharedConnection(int socket) : socket_(socket), client_(socket) {
    folder::use(&client_);
  }
  // The client is withdrawn before its socket closes, so no folder call can reach a closed
  // descriptor, whose number the system may reuse.
  ~SharedConnection() {
    folder::use(nullptr);
    ::close(socket_);
  }
  SharedConnection(const SharedConnection&) = delete;
  SharedConnection& operator=(const SharedConnection&) = delete;
  folder::ClientFolder& client() { return client_; }

 private:
  int socket_;
  folder::ClientFolder client_;
  NoDisk no_disk_;
  // Declared after no_disk_, so it is destroyed first and the override never outlives the disk it
  // refers to.
  files::DiskOverride no_files_{no_disk_};
};

FolderStart start_folder(bool shared, const char* service_socket) {
  if (!shared) return {};
  int fd = -1;
  if (const Status connected = connect_to(service_socket, &fd); !connected.ok())
    return {nullptr, connected.message()};
  auto connection = std::make_shared<SharedConnection>(fd);
  // On failure the only pointer to the connection goes away with this return, which uninstalls the
  // client and closes the socket.
  if (const Status ready = connection->client().hello(); !ready.ok())
    return {nullptr, ready.message()};
  return {std::move(connection), {}};
}

folder::ClientFolder& client_of(const FolderStart& started) { return started.shared->client(); }

}  // namespace app
