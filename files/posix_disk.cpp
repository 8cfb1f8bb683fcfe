// The Disk over POSIX file descriptors. Every call is retried when a signal interrupts it,
// unless the signal asks the program to end. Only regular files are opened (base/posix_file.h).

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/posix_file.h"
#include "files/disk.h"
#include "files/early_writeback.h"
#include "files/file_access.h"
#include "files/network_fs.h"

namespace files {
namespace {

using base::from_errno;
using base::retry;

Status identity_of(int fd, FileIdentity* id) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return from_errno(errno);
  *id = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return Status::success();
}

class PosixReadFile : public ReadFile {
 public:
  explicit PosixReadFile(int fd) : fd_(fd) {}
  ~PosixReadFile() override { ::close(fd_); }

  Status read(std::span<std::uint8_t> buffer, std::size_t* got) override {
    return read_with([&] { return ::read(fd_, buffer.data(), buffer.size()); }, got);
  }

  Status read_at(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    return read_with(
        [&] { return ::pread(fd_, buffer.data(), buffer.size(), static_cast<off_t>(offset)); },
        got);
  }

  Status rewind() override {
    return ::lseek(fd_, 0, SEEK_SET) < 0 ? from_errno(errno) : Status::success();
  }
  Status identity(FileIdentity* id) override { return identity_of(fd_, id); }

 private:
  template <typename Call>
  Status read_with(Call call, std::size_t* got) {
    ssize_t n = retry(call);
    // A file system that takes a direct open but not a direct read of this buffer is read
    // through its cache after all.
    if (n < 0 && errno == EINVAL) {
      if (without_direct_io())
        n = retry(call);
      else
        errno = EINVAL;  // the read's own failure is told, not the check's
    }
    *got = n > 0 ? static_cast<std::size_t>(n) : 0;
    return n < 0 ? from_errno(errno) : Status::success();
  }

  bool without_direct_io() {
    const int flags = ::fcntl(fd_, F_GETFL);
    return flags >= 0 && (flags & O_DIRECT) != 0 && ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT) == 0;
  }

  int fd_;
};

// Whether the disk starts on a file's pages while it is still being written
// (files/early_writeback.h): for a new file written front to back, never for an append.
enum class Writeback { kAtFlush, kEarly };

class PosixWriteFile : public WriteFile {
 public:
  PosixWriteFile(int fd, bool created, Writeback writeback = Writeback::kAtFlush)
      : fd_(fd),
        created_(created),
        early_(writeback == Writeback::kEarly ? std::make_unique<EarlyWriteback>(fd) : nullptr) {}
  ~PosixWriteFile() override {
    early_.reset();  // the helper is done with the descriptor before it goes
    if (fd_ >= 0) ::close(fd_);
  }

  Status write(std::span<const std::uint8_t> data) override {
    while (!data.empty()) {
      ssize_t n = retry([&] { return ::write(fd_, data.data(), data.size()); });
      if (n < 0) return from_errno(errno);
      data = data.subspan(static_cast<std::size_t>(n));
      written_ += static_cast<std::uint64_t>(n);
    }
    if (early_) early_->written(written_);
    return Status::success();
  }

  Status identity(FileIdentity* id) override { return identity_of(fd_, id); }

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
    if (early_) early_->stop();
    int rc = retry([&] { return ::fsync(fd_); });
    return rc == 0 ? Status::success() : from_errno(errno);
  }

  Status close() override {
    early_.reset();
    int rc = ::close(fd_);  // never retried: the descriptor is gone whatever close says
    fd_ = -1;
    return rc == 0 || errno == EINTR ? Status::success() : from_errno(errno);
  }

  bool created() const override { return created_; }

 private:
  int fd_;
  bool created_;
  std::unique_ptr<EarlyWriteback> early_;
  std::uint64_t written_ = 0;  // by this object, from the offset it was opened at
};

// Every file of the folder is a regular file with no second name: anything else under one of
// the program's names is a file that cannot be opened.
Status open_own(std::string_view name, int flags, int* fd) {
  return base::open_regular(std::string(name), flags, created_file_mode(), base::Links::kOne, fd);
}

}  // namespace

Status PosixDisk::open_read(std::string_view name, std::unique_ptr<ReadFile>* file) {
  int fd = -1;
  Status opened = open_own(name, O_RDONLY, &fd);
  if (opened.ok()) *file = std::make_unique<PosixReadFile>(fd);
  return opened;
}

// On a network file system the file is read with O_DIRECT, which its client answers from the
// server rather than from a copy of its own; a local folder's cache is always current.
Status PosixDisk::open_read_uncached(std::string_view name, std::unique_ptr<ReadFile>* file) {
  if (network_file_system(".").empty()) return open_read(name, file);
  int fd = -1;
  Status opened = open_own(name, O_RDONLY | O_DIRECT, &fd);
  if (!opened.ok() && errno == EINVAL) return open_read(name, file);  // no direct reads here
  if (opened.ok()) *file = std::make_unique<PosixReadFile>(fd);
  return opened;
}

// Opened first as it stands, and created exclusively only when missing, so that the file can
// tell whether this open created it.
Status PosixDisk::open_append(std::string_view name, std::unique_ptr<WriteFile>* file) {
  constexpr int kAppend = O_WRONLY | O_APPEND;
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = -1;
    Status opened = open_own(name, kAppend, &fd);
    bool created = false;
    if (opened.is_not_found()) {
      opened = open_own(name, kAppend | O_CREAT | O_EXCL, &fd);
      created = opened.ok();
      // Made meanwhile, or a name this client of a network file system held as missing, or
      // led to a file another computer's rename replaced: opened again as the server has it.
      if (!opened.ok() && errno == EEXIST) {
        refresh_names();
        continue;
      }
    }
    if (!opened.ok()) return opened;
    auto appending = std::make_unique<PosixWriteFile>(fd, created);
    if (const Status fitted = fit_access(fd, Opened::kKept); !fitted.ok()) return fitted;
    *file = std::move(appending);
    return Status::success();
  }
  return Status::error("the file was created and removed again meanwhile");
}

// Always a new file: whatever stands under the name (a leftover, a link, a hard link to a file
// elsewhere) is removed first, never written through, and the name is then created
// exclusively. The mode is set in case the process's umask left out some of its bits.
Status PosixDisk::open_write(std::string_view name, std::unique_ptr<WriteFile>* file) {
  Status removed = PosixDisk::remove(name);
  if (!removed.ok() && !removed.is_not_found()) return removed;
  int fd = -1;
  Status opened = open_own(name, O_WRONLY | O_CREAT | O_EXCL, &fd);
  if (!opened.ok()) return opened;
  auto created = std::make_unique<PosixWriteFile>(fd, true, Writeback::kEarly);
  if (const Status fitted = fit_access(fd, Opened::kEmptied); !fitted.ok()) return fitted;
  *file = std::move(created);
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
  int fd = retry([] { return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) return from_errno(errno);
  int rc = retry([&] { return ::fsync(fd); });
  int error = errno;
  ::close(fd);
  return rc == 0 ? Status::success() : from_errno(error);
}

namespace {

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kRegular;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  if (S_ISLNK(mode)) return EntryKind::kSymlink;
  return EntryKind::kOther;
}

Entry entry_from(std::string name, const struct stat& st) {
  Entry entry;
  entry.name = std::move(name);
  entry.kind = kind_of(st.st_mode);
  entry.mode = static_cast<unsigned>(st.st_mode & 07777);
  entry.group = static_cast<unsigned>(st.st_gid);
  entry.size = static_cast<std::uint64_t>(st.st_size);
  entry.links = static_cast<std::uint64_t>(st.st_nlink);
  entry.modified = static_cast<std::int64_t>(st.st_mtime);
  return entry;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

Status PosixDisk::list_folder(std::vector<Entry>* entries) {
  entries->clear();
  std::unique_ptr<DIR, DirCloser> dir(::opendir("."));
  if (!dir) return from_errno(errno);
  errno = 0;
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;  // gone since it was listed
      return from_errno(errno);
    }
    entries->push_back(entry_from(name, st));
    errno = 0;
  }
  if (errno != 0) return from_errno(errno);
  return Status::success();
}

namespace {

// The folder's listing comes from the server, whatever names a client keeps, and on the common
// network file systems reading it also refreshes those names, so a file opened after it is the
// server's.
Status listed_identity(const std::string& name, FileIdentity* id) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir("."));
  if (!dir) return from_errno(errno);
  struct stat folder {};
  if (::fstat(::dirfd(dir.get()), &folder) != 0) return from_errno(errno);
  errno = 0;
  while (const dirent* d = ::readdir(dir.get())) {
    if (name != d->d_name) continue;
    *id = {true, static_cast<std::uint64_t>(folder.st_dev), static_cast<std::uint64_t>(d->d_ino)};
    return Status::success();
  }
  if (errno != 0) return from_errno(errno);
  return Status::not_found("the file is not there");
}

}  // namespace

Status PosixDisk::current_identity(std::string_view name, FileIdentity* id) {
  const std::string path(name);
  if (!network_file_system(".").empty()) return listed_identity(path, id);
  // A local folder's names are always current: the entry itself.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return from_errno(errno);
  *id = {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  return Status::success();
}

void PosixDisk::refresh_names() {
  if (network_file_system(".").empty()) return;
  FileIdentity unused;
  (void)listed_identity("", &unused);  // no file has an empty name: the whole folder is read
}

Status PosixDisk::look_up(std::string_view name, Entry* entry) {
  const std::string path(name);
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return from_errno(errno);
  *entry = entry_from(path, st);
  return Status::success();
}

}  // namespace files
