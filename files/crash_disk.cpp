/*
 * Passes disk work on to another Disk and counts points around it, ending the process at the
 * chosen one. Calls go through step(), and opened files and locks are wrapped in classes that
 * report to the same CrashDisk, so one count runs through them all in the order of the calls. The
 * wrappers hold a reference to the disk, which must outlive them. The counter is a plain number,
 * so a point keeps its meaning only if the work comes in the same order on each run.
 */
#include "files/crash_disk.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <utility>

#include "files/dir_lock.h"
#include "files/names.h"

namespace files {
namespace {

// Runs `call` between its two points.
template <typename Call>
Status step(CrashDisk& disk, std::string_view what, std::string_view name, Call call) {
  disk.point("before", what, name);
  Status status = call();
  // Counted whether or not the call succeeded, so a failed call moves the numbering on too.
  disk.point("after", what, name);
  return status;
}

class CrashReadFile : public ReadFile {
 public:
  CrashReadFile(CrashDisk& disk, std::string name, std::unique_ptr<ReadFile> base)
      : disk_(disk), name_(std::move(name)), base_(std::move(base)) {}

  Status read(std::span<std::uint8_t> buffer, std::size_t* got) override {
    return step(disk_, "read", name_, [&] { return base_->read(buffer, got); });
  }
  Status read_at(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    return step(disk_, "read", name_, [&] { return base_->read_at(offset, buffer, got); });
  }
  // Changes nothing on the disk, so it is no point to stop at.
  Status rewind() override { return base_->rewind(); }
  // Passed straight on without a point, so asking for it does not shift the numbers of later
  // points.
  Status identity(FileIdentity* id) override { return base_->identity(id); }

 private:
  CrashDisk& disk_;
  std::string name_;
  std::unique_ptr<ReadFile> base_;
};

class CrashWriteFile : public WriteFile {
 public:
  CrashWriteFile(CrashDisk& disk, std::string name, std::unique_ptr<WriteFile> base)
      : disk_(disk), name_(std::move(name)), base_(std::move(base)) {}

  Status write(std::span<const std::uint8_t> data) override {
    return step(disk_, "write", name_, [&] {
      // An odd size puts the extra byte in the second half: 5 bytes go as 2 and 3. With 0 or 1
      // byte the first half is empty, yet the midway point still counts.
      const auto half = data.size() / 2;
      Status first = base_->write(data.first(half));
      // A failed first half skips the midway point, so this write counts two points instead of
      // three.
      if (!first.ok()) return first;
      disk_.point("midway", "write", name_);
      return base_->write(data.subspan(half));
    });
  }
  Status size(std::uint64_t* bytes) override {
    return step(disk_, "size", name_, [&] { return base_->size(bytes); });
  }
  Status truncate(std::uint64_t bytes) override {
    return step(disk_, "truncate", name_, [&] { return base_->truncate(bytes); });
  }
  Status sync() override {
    return step(disk_, "sync", name_, [&] { return base_->sync(); });
  }
  Status close() override {
    return step(disk_, "close", name_, [&] { return base_->close(); });
  }
  bool created() const override { return base_->created(); }
  Status identity(FileIdentity* id) override { return base_->identity(id); }

 private:
  CrashDisk& disk_;
  std::string name_;
  std::unique_ptr<WriteFile> base_;
};

class CrashLock : public DirLock {
 public:
  CrashLock(CrashDisk& disk, std::unique_ptr<DirLock> base) : disk_(disk), base_(std::move(base)) {}
  ~CrashLock() override {
    disk_.point("before", "unlock", kLockFile);
    // Released by hand so that the unlocking falls between the two points; left to the member's
    // own destruction, it would come after both.
    base_.reset();
    disk_.point("after", "unlock", kLockFile);
  }

 private:
  CrashDisk& disk_;
  std::unique_ptr<DirLock> base_;
};

// Opens through `open` and wraps what it opened.
template <typename Wrapped, typename File, typename Open>
Status open_step(CrashDisk& disk, std::string_view what, std::string_view name,
                 std::unique_ptr<File>* file, Open open) {
  return step(disk, what, name, [&] {
    // The file is opened into a local first, so the caller's pointer is set only on success, and
    // then to the wrapper. The name is copied because the wrapper may outlive the view it came
    // from.
    std::unique_ptr<File> base;
    Status opened = open(&base);
    if (opened.ok()) *file = std::make_unique<Wrapped>(disk, std::string(name), std::move(base));
    return opened;
  });
}

}  // namespace

void CrashDisk::point(std::string_view when, std::string_view call, std::string_view name) {
  // Counting before comparing makes the first point 1. A crash point of 0 or less, or one beyond
  // the last point passed, lets the program run to its end.
  if (++points_passed_ != crash_point_) return;
  // SIGKILL runs no exit handlers or destructors, so output still in stdio buffers would be lost
  // without this.
  std::fflush(nullptr);
  // The views need not end in a NUL, so each is printed with its length.
  std::fprintf(stderr, "zjmail: crash point %ld: %.*s %.*s %.*s\n", points_passed_,
               static_cast<int>(when.size()), when.data(), static_cast<int>(call.size()),
               call.data(), static_cast<int>(name.size()), name.data());
  // Only the process dies, not the system: bytes already handed to the kernel stay visible in the
  // files even if they were never synced.
  std::raise(SIGKILL);
  ::_exit(137);  // not reached: SIGKILL cannot be caught
}

Status CrashDisk::open_read(std::string_view name, std::unique_ptr<ReadFile>* file) {
  // The wrapper's type is named here; the file's type follows from the pointer passed.
  return open_step<CrashReadFile>(*this, "open_read", name, file,
                                  [&](auto* base) { return base_.open_read(name, base); });
}

Status CrashDisk::open_append(std::string_view name, std::unique_ptr<WriteFile>* file) {
  return open_step<CrashWriteFile>(*this, "open_append", name, file,
                                   [&](auto* base) { return base_.open_append(name, base); });
}

Status CrashDisk::open_write(std::string_view name, std::unique_ptr<WriteFile>* file) {
  return open_step<CrashWriteFile>(*this, "open_write", name, file,
                                   [&](auto* base) { return base_.open_write(name, base); });
}

Status CrashDisk::rename(std::string_view from, std::string_view to) {
  // Both names go into one text for the report. The temporary string lives until step() has
  // returned, so the view of it holds for both points.
  return step(*this, "rename", std::string(from) + " " + std::string(to),
              [&] { return base_.rename(from, to); });
}

Status CrashDisk::remove(std::string_view name) {
  return step(*this, "remove", name, [&] { return base_.remove(name); });
}

Status CrashDisk::sync_dir() {
  // The call has no file name, so "." stands for the folder in the report.
  return step(*this, "sync_dir", ".", [&] { return base_.sync_dir(); });
}

Status CrashDisk::lock_dir(const LockSet& ranges, LockWait wait, std::unique_ptr<DirLock>* lock) {
  // Any waiting for the lock happens between these two points. The release counts two more, when
  // the CrashLock is destroyed.
  return step(*this, "lock", kLockFile, [&] {
    std::unique_ptr<DirLock> base;
    Status locked = base_.lock_dir(ranges, wait, &base);
    if (locked.ok()) *lock = std::make_unique<CrashLock>(*this, std::move(base));
    return locked;
  });
}

}  // namespace files
