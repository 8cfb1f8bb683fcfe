#pragma once
// A Disk for tests: forwards every call to another disk, counts the calls, and makes a chosen
// call fail, so that each failure path of a file operation can be reached.
//
//   FaultyDisk faulty(disk());
//   DiskOverride use(faulty);
//   faulty.fail_next(Operation::kRename);
//
// It can also hold a call where it stands, so that a test acts while another thread's file work
// waits at that point: hold_next(Operation::kRename), then wait_until_held() and release_held().
// Calls may come from several threads.

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "files/disk.h"

namespace files {

enum class Operation {
  kOpenRead,
  kOpenAppend,
  kOpenWrite,
  kRead,
  kWrite,
  kSize,
  kTruncate,
  kSync,
  kClose,
  kRename,
  kRemove,
  kSyncDir,
  kLockDir,
  kLookUp,
  kListFolder,
};
inline constexpr std::size_t kOperationCount = 15;
static_assert(static_cast<std::size_t>(Operation::kListFolder) + 1 == kOperationCount);

enum class Fault {
  kIoError,     // fails as EIO does ("the disk could not be read or written"), doing nothing
  kNoSpace,     // fails as ENOSPC does ("the disk is full"), doing nothing
  kShortWrite,  // writes the first half of the data, then fails as kNoSpace (kWrite only)
  kStale,       // fails as ESTALE does: the file is gone from under its handle
  kNotFound,    // fails as ENOENT does, the file there: a client holding the name as missing
};

class FaultyDisk : public Disk {
 public:
  explicit FaultyDisk(Disk& base) : base_(base) {}
  ~FaultyDisk() override { release_held(); }

  // The next call of `operation`, once `calls_to_pass` further calls of it have gone through,
  // fails with `fault`. One pending fault per operation; a new one replaces it.
  void fail_next(Operation operation, Fault fault = Fault::kIoError, int calls_to_pass = 0);
  // How many times `operation` was called, failed calls included.
  int calls(Operation operation) const;
  // Whether a fault set with fail_next has not yet struck.
  bool pending(Operation operation) const;
  // The next `times` opens of `name` open `other` instead, as a client of a network file system
  // still leads a name to the file that another computer renamed over it.
  void lead_to(std::string name, std::string other, int times = 1);
  // Opens of `name` read `copy` from now on, as a client keeps an old copy of a file another
  // computer appended to, unless they read past the client's cache (open_read_uncached).
  void keep_cached(std::string name, std::string copy);
  // The next call of `operation` stands still before it does anything, until release_held().
  void hold_next(Operation operation);
  // Whether a held call stands, waiting at most `patience` for one to come.
  bool wait_until_held(std::chrono::milliseconds patience);
  // Lets the held call go on, and any call of the held operation after it.
  void release_held();

  Status open_read(std::string_view name, std::unique_ptr<ReadFile>* file) override;
  Status open_read_uncached(std::string_view name, std::unique_ptr<ReadFile>* file) override;
  Status open_append(std::string_view name, std::unique_ptr<WriteFile>* file) override;
  Status open_write(std::string_view name, std::unique_ptr<WriteFile>* file) override;
  Status rename(std::string_view from, std::string_view to) override;
  Status remove(std::string_view name) override;
  Status sync_dir() override;
  Status lock_dir(const LockSet& ranges, LockWait wait, std::unique_ptr<DirLock>* lock) override;
  Status look_up(std::string_view name, Entry* entry) override;
  Status list_folder(std::vector<Entry>* entries) override;
  Status current_identity(std::string_view name, FileIdentity* id) override;
  void refresh_names() override;

  // The fault to apply to this call of `operation`, if one strikes now. Used by the wrapped
  // files as well as by the disk.
  std::optional<Fault> strike(Operation operation);

 private:
  struct Pending {
    Fault fault;
    int calls_to_pass;
  };

  // The name an open of `name` reaches.
  std::string reached(std::string_view name);

  enum class Hold { kNone, kNext, kStanding, kReleased };

  Disk& base_;
  // The file a read of `name` through the client's cache reaches.
  std::string cached(const std::string& name) const;
  // An open to read `reached` by `open`, its faults and hold applied.
  Status open_read_with(const std::string& reached, std::unique_ptr<ReadFile>* file,
                        Status (Disk::*open)(std::string_view, std::unique_ptr<ReadFile>*));

  std::string stale_name_, stale_target_;
  std::string cached_name_, cached_copy_;
  int stale_opens_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable hold_changed_;
  std::optional<Operation> held_operation_;
  Hold hold_ = Hold::kNone;
  std::array<int, kOperationCount> calls_{};
  std::array<std::optional<Pending>, kOperationCount> pending_{};
};

// The Status a fault gives.
Status fault_status(Fault fault);

}  // namespace files
