/*
 * Gets the service its listening descriptor, either handed over by the system or made here. The
 * environment is looked at first, and a handed socket is checked before it is accepted. Otherwise
 * only effective root goes on to make_socket, which checks the folder before it touches anything
 * inside. On success the caller owns the descriptor in *fd.
 */
#include "service/listen.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace service {
namespace {

using base::Status;

constexpr int kHandedSocket = 3;
constexpr int kBacklog = 128;

// Reads errno, so it must be called before anything else can overwrite it.
Status failed(const std::string& doing) {
  return Status::error("cannot " + doing + ": " + std::strerror(errno));
}

bool is_listening_stream(int fd) {
  int listening = 0, type = 0, domain = 0;
  socklen_t size = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
    return false;
  // The kernel writes the length back through size, so it is set anew before each query.
  size = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) return false;
  size = sizeof domain;
  return ::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 && domain == AF_UNIX;
}

// The socket's folder: made when missing, and in any case root's and closed to others' writes,
// so that nobody else can put a socket of their own in its place.
Status prepare_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0755) == 0) {
    // Whatever the mask: every login must reach the socket in it.
    if (::chmod(folder.c_str(), 0755) != 0) return failed("open the folder " + folder);
  } else if (errno != EEXIST) {
    return failed("make the folder " + folder);
  }
  // lstat does not follow a symbolic link, so a link in the folder's place fails the directory
  // test. Mode 0775 fails too, for its group write bit.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return failed("use the folder " + folder);
  if (!S_ISDIR(st.st_mode) || st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Status::error("the socket's folder " + folder +
                         " must be a folder of root's that no one else may write to");
  return Status::success();
}

Status make_socket(const char* path, int* fd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Using >= keeps a byte for the terminating zero, which the strcpy below relies on.
  if (std::strlen(path) >= sizeof address.sun_path)
    return Status::error(std::string("the socket's name is too long: ") + path);
  std::strcpy(address.sun_path, path);
  const std::string name = path;
  const auto slash = name.rfind('/');
  // A bare name, or one directly under the root, has no folder to prepare.
  if (slash != std::string::npos && slash > 0)
    if (Status ready = prepare_folder(name.substr(0, slash)); !ready.ok()) return ready;
  struct stat st {};
  // bind refuses a name that exists, so an old socket must go first; any other kind of file is
  // kept.
  if (::lstat(path, &st) == 0) {
    if (!S_ISSOCK(st.st_mode))
      return Status::error(name + " is there and is no socket: it is left as it is");
    if (::unlink(path) != 0) return failed("remove the old socket " + name);
  }
  *fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (*fd < 0) return failed("make a socket");
  // The process's mask can narrow the mode bind gives the socket, and connecting needs write
  // permission, hence the chmod. It comes before listen, so no client can connect earlier.
  if (::bind(*fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path, 0666) != 0 || ::listen(*fd, kBacklog) != 0) {
    // The message is built before close, which could change errno.
    Status status = failed("listen on " + name);
    ::close(*fd);
    *fd = -1;
    return status;
  }
  return Status::success();
}

}  // namespace

Status listening_socket(const char* path, int* fd) {
  const char* pid = std::getenv("LISTEN_PID");
  const char* count = std::getenv("LISTEN_FDS");
  // A different pid means the variables were inherited and meant for another process. When they
  // are ours they are removed, so that child processes do not take them up.
  if (pid != nullptr && std::strtol(pid, nullptr, 10) == ::getpid()) {
    ::unsetenv("LISTEN_PID");
    ::unsetenv("LISTEN_FDS");
    ::unsetenv("LISTEN_FDNAMES");
    if (count == nullptr || std::strcmp(count, "1") != 0 || !is_listening_stream(kHandedSocket))
      return Status::error("the system handed over no single listening Unix socket");
    ::fcntl(kHandedSocket, F_SETFD, FD_CLOEXEC);
    *fd = kHandedSocket;
    return Status::success();
  }
  if (::geteuid() != 0)
    return Status::error(
        "it is started by the system through its socket (zjmail-folder.socket), or by root");
  return make_socket(path, fd);
}

}  // namespace service
