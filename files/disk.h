#pragma once
// The file system as the program sees it: files of the current directory, opened by name.
// Every failure is a Status whose message is the reason alone (e.g. "the disk is full", "the
// name is a link, not a file"); callers put the file's name and what they were doing in front
// of it. Only regular files with a single name are opened: a symbolic link, a FIFO, a device, a
// folder or a file with a second name (a hard link) under a name is refused as an error, never
// not_found, and never followed, waited on or written through.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace files {

using base::Status;

// Which file an open file or a name is: equal identities are one file. A disk that cannot
// tell leaves it unknown, and then nothing is compared.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Whether `opened` is not the file `named` leads to now: only when both are known.
inline bool replaced_since(const FileIdentity& opened, const FileIdentity& named) {
  return opened.known && named.known && opened != named;
}

class ReadFile {
 public:
  virtual ~ReadFile() = default;
  virtual Status identity(FileIdentity* id) {
    *id = {};
    return Status::success();
  }
  // Reads up to buffer.size() bytes into buffer; *got is 0 only at the end of the file.
  virtual Status read(std::span<std::uint8_t> buffer, std::size_t* got) = 0;
  // The same from `offset` on, leaving where read() goes on as it was: several threads may
  // read one file so at once.
  virtual Status read_at(std::uint64_t offset, std::span<std::uint8_t> buffer,
                         std::size_t* got) = 0;
  // The next read starts at the beginning of the file again.
  virtual Status rewind() = 0;
};

class WriteFile {
 public:
  virtual ~WriteFile() = default;
  virtual Status identity(FileIdentity* id) {
    *id = {};
    return Status::success();
  }
  // Writes all of data, or fails; after a failure part of it may have been written.
  virtual Status write(std::span<const std::uint8_t> data) = 0;
  virtual Status size(std::uint64_t* bytes) = 0;
  virtual Status truncate(std::uint64_t bytes) = 0;
  // Flushes the file's contents to the disk.
  virtual Status sync() = 0;
  // Closes the file and reports what shows only then; destroying it unclosed closes it silently.
  virtual Status close() = 0;
  // Whether the open that gave this file created it (so that a failed first write can take the
  // new file back).
  virtual bool created() const = 0;
};

enum class EntryKind { kRegular, kDirectory, kSymlink, kOther };

struct Entry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
  unsigned mode = 0;  // the permission bits, e.g. 0600
  unsigned group = 0;
  std::uint64_t size = 0;
  std::uint64_t links = 0;
  std::int64_t modified = 0;  // seconds since the epoch
};

class LockSet;

// Whether a lock request waits while another holds part of it, or fails at once.
enum class LockWait { kPatiently, kNotAtAll };

// Ranges of the folder's lock (files/dir_lock.h), held for as long as the object lives.
class DirLock {
 public:
  virtual ~DirLock() = default;
};

class Disk {
 public:
  virtual ~Disk() = default;
  // not_found when the file does not exist.
  virtual Status open_read(std::string_view name, std::unique_ptr<ReadFile>* file) = 0;
  // As open_read, but the reads go to the file server past any copy of the file its client
  // keeps: a client of a network file system may go on serving a length and pages from before
  // another computer appended, and every read of records must see each record there is.
  virtual Status open_read_uncached(std::string_view name, std::unique_ptr<ReadFile>* file) {
    return open_read(name, file);
  }
  // Writes go to the end; a missing file is created readable and writable by its owner alone.
  virtual Status open_append(std::string_view name, std::unique_ptr<WriteFile>* file) = 0;
  // A new file, readable and writable by its owner alone: whatever stood under the name is
  // removed first (a folder cannot be, which fails), so no other file is ever emptied.
  virtual Status open_write(std::string_view name, std::unique_ptr<WriteFile>* file) = 0;
  // Replaces `to` in one step when it exists.
  virtual Status rename(std::string_view from, std::string_view to) = 0;
  // not_found when the file does not exist.
  virtual Status remove(std::string_view name) = 0;
  // Flushes the current directory's entries (creations, renames) to the disk.
  virtual Status sync_dir() = 0;
  // The entry of one name, a link not followed; not_found when there is none.
  virtual Status look_up(std::string_view name, Entry* entry) = 0;
  // Every entry but "." and "..", in no particular order.
  virtual Status list_folder(std::vector<Entry>* entries) = 0;
  // The file `name` leads to as the file server has it now, past any name a client of a
  // network file system still holds from before another computer renamed a file over it;
  // not_found when there is none.
  virtual Status current_identity(std::string_view name, FileIdentity* id) {
    (void)name;
    *id = {};
    return Status::success();
  }
  // Makes the names of the folder lead where the file server has them, after a stale handle.
  virtual void refresh_names() {}
  // Waits until no other process or thread holds any of `ranges` of the folder's lock, then
  // holds them. The lock lives in the real directory whatever the disk, so a disk need not
  // provide one of its own.
  virtual Status lock_dir(const LockSet& ranges, LockWait wait, std::unique_ptr<DirLock>* lock);
};

// The real file system, through POSIX calls.
class PosixDisk : public Disk {
 public:
  Status open_read(std::string_view name, std::unique_ptr<ReadFile>* file) override;
  Status open_read_uncached(std::string_view name, std::unique_ptr<ReadFile>* file) override;
  Status open_append(std::string_view name, std::unique_ptr<WriteFile>* file) override;
  Status open_write(std::string_view name, std::unique_ptr<WriteFile>* file) override;
  Status rename(std::string_view from, std::string_view to) override;
  Status remove(std::string_view name) override;
  Status sync_dir() override;
  Status look_up(std::string_view name, Entry* entry) override;
  Status list_folder(std::vector<Entry>* entries) override;
  Status current_identity(std::string_view name, FileIdentity* id) override;
  void refresh_names() override;
};

// The disk every file operation uses: a PosixDisk unless a DiskOverride is in force.
Disk& disk();

// Installs another disk for as long as it lives (tests), then puts the previous one back.
class DiskOverride {
 public:
  explicit DiskOverride(Disk& replacement);
  ~DiskOverride();
  DiskOverride(const DiskOverride&) = delete;
  DiskOverride& operator=(const DiskOverride&) = delete;

 private:
  Disk* previous_;
};

}  // namespace files
