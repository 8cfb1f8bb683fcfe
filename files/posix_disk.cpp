// The Disk over POSIX file descriptors. Every call is retried when a signal interrupts it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/disk.h"
#include "files/file_access.h"
#include "files/posix_call.h"

namespace files {
namespace {

class PosixReadFile : public ReadFile {
 public:
  explicit PosixReadFile(int fd) : fd_(fd) {}
  ~PosixReadFile() override { ::close(fd_); }

  Status read(std::span<std::uint8_t> buffer, std::size_t* got) override {
    ssize_t n = retry([&] { return ::read(fd_, buffer.data(), buffer.size()); });
    *got = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n < 0 ? from_errno(errno) : Status::success();
  }

 private:
  int fd_;
};

class PosixWriteFile : public WriteFile {
 public:
  explicit PosixWriteFile(int fd) : fd_(fd) {}
  ~PosixWriteFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status write(std::span<const std::uint8_t> data) override {
    while (!data.empty()) {
      ssize_t n = retry([&] { return ::write(fd_, data.data(), data.size()); });
      if (n < 0) return from_errno(errno);
      data = data.subspan(static_cast<std::size_t>(n));
    }
    return Status::success();
  }

  Status size(std::uint64_t* bytes) override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return from_errno(errno);
    *bytes = static_cast<std::uint64_t>(st.st_size);
    return Status::success();
  }

  Status truncate(std::uint64_t bytes) override {
    int rc = retry([&] { return ::ftruncate(fd_, static_cast<off_t>(bytes)); });
    return rc == 0 ? Status::success() : from_errno(errno);
  }

  Status sync() override {
    int rc = retry([&] { return ::fsync(fd_); });
    return rc == 0 ? Status::success() : from_errno(errno);
  }

  Status close() override {
    int rc = ::close(fd_);  // never retried: the descriptor is gone whatever close says
    fd_ = -1;
    return rc == 0 || errno == EINTR ? Status::success() : from_errno(errno);
  }

 private:
  int fd_;
};

int open_fd(std::string_view name, int flags) {
  std::string path(name);
  return retry([&] { return ::open(path.c_str(), flags | O_CLOEXEC, created_file_mode()); });
}

}  // namespace

Status PosixDisk::open_read(std::string_view name, std::unique_ptr<ReadFile>* file) {
  int fd = open_fd(name, O_RDONLY);
  if (fd < 0) return from_errno(errno);
  *file = std::make_unique<PosixReadFile>(fd);
  return Status::success();
}

Status PosixDisk::open_append(std::string_view name, std::unique_ptr<WriteFile>* file) {
  int fd = open_fd(name, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return from_errno(errno);
  auto opened = std::make_unique<PosixWriteFile>(fd);
  if (const Status fitted = fit_access(fd, Opened::kKept); !fitted.ok()) return fitted;
  *file = std::move(opened);
  return Status::success();
}

// A temporary file left by someone else may carry wider permissions or be a link to a file
// elsewhere: links are refused, and the mode is narrowed before anything is written.
Status PosixDisk::open_write(std::string_view name, std::unique_ptr<WriteFile>* file) {
  int fd = open_fd(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (fd < 0) return from_errno(errno);
  auto opened = std::make_unique<PosixWriteFile>(fd);
  if (const Status fitted = fit_access(fd, Opened::kEmptied); !fitted.ok()) return fitted;
  *file = std::move(opened);
  return Status::success();
}

Status PosixDisk::rename(std::string_view from, std::string_view to) {
  std::string from_path(from), to_path(to);
  int rc = retry([&] { return std::rename(from_path.c_str(), to_path.c_str()); });
  return rc == 0 ? Status::success() : from_errno(errno);
}

Status PosixDisk::remove(std::string_view name) {
  std::string path(name);
  int rc = retry([&] { return ::unlink(path.c_str()); });
  return rc == 0 ? Status::success() : from_errno(errno);
}

Status PosixDisk::sync_dir() {
  int fd = open_fd(".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return from_errno(errno);
  int rc = retry([&] { return ::fsync(fd); });
  int error = errno;
  ::close(fd);
  return rc == 0 ? Status::success() : from_errno(error);
}

}  // namespace files
