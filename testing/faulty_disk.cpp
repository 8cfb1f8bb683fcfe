/*
 * Stands in front of a real disk and makes chosen calls fail, stop midway or reach another file,
 * so that tests can try the code that handles such trouble. Most operations first pass through
 * strike(), which counts the call, may hold its thread and returns the planned fault, if one is
 * due; otherwise the call goes on to the real disk. Files opened here are wrapped so that their
 * own calls report to the same counters and plans. The wrappers keep a reference to the disk,
 * which must outlive them.
 */
#include "testing/faulty_disk.h"

#include <utility>

#include "base/posix_file.h"

namespace files {

using base::from_errno;
namespace {

// The enum's value is the operation's slot in both calls_ and pending_.
std::size_t index(Operation operation) { return static_cast<std::size_t>(operation); }

class FaultyReadFile : public ReadFile {
 public:
  FaultyReadFile(FaultyDisk& disk, std::unique_ptr<ReadFile> base)
      : disk_(disk), base_(std::move(base)) {}

  Status read(std::span<std::uint8_t> buffer, std::size_t* got) override {
    *got = 0;
    // `got` is already zero, so a read that fails by plan reports no bytes.
    if (auto fault = disk_.strike(Operation::kRead)) return fault_status(*fault);
    return base_->read(buffer, got);
  }
  Status read_at(std::uint64_t offset, std::span<std::uint8_t> buffer, std::size_t* got) override {
    *got = 0;
    if (auto fault = disk_.strike(Operation::kRead)) return fault_status(*fault);
    return base_->read_at(offset, buffer, got);
  }
  // The reads after it meet the faults set for reads.
  Status rewind() override { return base_->rewind(); }

  Status identity(FileIdentity* id) override { return base_->identity(id); }

 private:
  FaultyDisk& disk_;
  std::unique_ptr<ReadFile> base_;
};

class FaultyWriteFile : public WriteFile {
 public:
  FaultyWriteFile(FaultyDisk& disk, std::unique_ptr<WriteFile> base)
      : disk_(disk), base_(std::move(base)) {}

  Status write(std::span<const std::uint8_t> data) override {
    auto fault = disk_.strike(Operation::kWrite);
    if (!fault) return base_->write(data);
    // Half the data really reaches the file before the error: of 7 bytes 3 are written, of a
    // single byte none. The caller must cope with this torn tail.
    if (*fault == Fault::kShortWrite) {
      Status partial = base_->write(data.first(data.size() / 2));
      // A real failure of the partial write is reported in place of the planned one.
      if (!partial.ok()) return partial;
    }
    return fault_status(*fault);
  }

  Status size(std::uint64_t* bytes) override {
    if (auto fault = disk_.strike(Operation::kSize)) return fault_status(*fault);
    return base_->size(bytes);
  }

  Status truncate(std::uint64_t bytes) override {
    if (auto fault = disk_.strike(Operation::kTruncate)) return fault_status(*fault);
    return base_->truncate(bytes);
  }

  Status sync() override {
    if (auto fault = disk_.strike(Operation::kSync)) return fault_status(*fault);
    return base_->sync();
  }

  // The real file is closed either way, as a failed close(2) also releases the descriptor.
  Status close() override {
    auto fault = disk_.strike(Operation::kClose);
    Status closed = base_->close();
    // A planned fault hides whatever the real close returned.
    return fault ? fault_status(*fault) : closed;
  }

  bool created() const override { return base_->created(); }
  Status identity(FileIdentity* id) override { return base_->identity(id); }

 private:
  FaultyDisk& disk_;
  std::unique_ptr<WriteFile> base_;
};

}  // namespace

// Gives each fault the errno a real disk would report. Those not named here, kShortWrite among
// them, end as ENOSPC.
Status fault_status(Fault fault) {
  if (fault == Fault::kStale) return from_errno(ESTALE);
  if (fault == Fault::kNotFound) return from_errno(ENOENT);
  return from_errno(fault == Fault::kIoError ? EIO : ENOSPC);
}

// Sends the next `times` opens of `name` to `other`, as if the name were looked up from stale
// data. Only the opens for reading and appending follow this.
void FaultyDisk::lead_to(std::string name, std::string other, int times) {
  stale_name_ = std::move(name);
  stale_target_ = std::move(other);
  stale_opens_ = times;
}

// Uses up one redirected open at each match: with `times` at 2, two opens reach the other file and
// the third reaches the name's own.
std::string FaultyDisk::reached(std::string_view name) {
  if (stale_opens_ == 0 || name != stale_name_) return std::string(name);
  --stale_opens_;
  return stale_target_;
}

Status FaultyDisk::current_identity(std::string_view name, FileIdentity* id) {
  // Neither redirected nor struck, so it tells what the name stands for on the real disk even
  // while opens are led elsewhere.
  return base_.current_identity(name, id);
}

void FaultyDisk::refresh_names() { base_.refresh_names(); }

void FaultyDisk::fail_next(Operation operation, Fault fault, int calls_to_pass) {
  const std::lock_guard hold(mutex_);
  // With `calls_to_pass` at 2, two calls succeed and the third fails. A new plan replaces one
  // still pending for the same operation.
  pending_[index(operation)] = Pending{fault, calls_to_pass};
}

int FaultyDisk::calls(Operation operation) const {
  const std::lock_guard hold(mutex_);
  // Counts the calls that failed by plan and one still being held, as strike() counts on entry.
  return calls_[index(operation)];
}

bool FaultyDisk::pending(Operation operation) const {
  const std::lock_guard hold(mutex_);
  // True until the planned fault has struck, so a test can tell whether the code ever got that
  // far.
  return pending_[index(operation)].has_value();
}

void FaultyDisk::hold_next(Operation operation) {
  const std::lock_guard hold(mutex_);
  // There is one hold for the whole disk, so a second request replaces the first.
  held_operation_ = operation;
  hold_ = Hold::kNext;
}

bool FaultyDisk::wait_until_held(std::chrono::milliseconds patience) {
  std::unique_lock hold(mutex_);
  // False means that no call arrived in time.
  return hold_changed_.wait_for(hold, patience, [&] { return hold_ == Hold::kStanding; });
}

void FaultyDisk::release_held() {
  {
    const std::lock_guard hold(mutex_);
    if (hold_ == Hold::kNone) return;
    // Releasing before any call has arrived cancels the hold, because strike() stops only on
    // kNext.
    hold_ = Hold::kReleased;
  }
  hold_changed_.notify_all();
}

// The gate for each call that can fail. The hold comes before the plan is read, so a fault set
// while the call stands still strikes it.
std::optional<Fault> FaultyDisk::strike(Operation operation) {
  std::unique_lock hold(mutex_);
  ++calls_[index(operation)];
  if (held_operation_ == operation && hold_ == Hold::kNext) {
    hold_ = Hold::kStanding;
    hold_changed_.notify_all();
    // The wait gives up the mutex, so other threads' calls go on and the test can release this
    // one. The state then stays kReleased, so later calls are not held.
    hold_changed_.wait(hold, [&] { return hold_ == Hold::kReleased; });
  }
  auto& pending = pending_[index(operation)];
  if (!pending) return std::nullopt;
  if (pending->calls_to_pass > 0) {
    --pending->calls_to_pass;
    return std::nullopt;
  }
  Fault fault = pending->fault;
  // A fault strikes once; the calls after it succeed until another is planned.
  pending.reset();
  return fault;
}

void FaultyDisk::keep_cached(std::string name, std::string copy) {
  cached_name_ = std::move(name);
  cached_copy_ = std::move(copy);
}

std::string FaultyDisk::cached(const std::string& name) const {
  // Only open_read() asks this, so the uncached open still sees the real file while the plain one
  // reads the old copy.
  return name == cached_name_ ? cached_copy_ : name;
}

Status FaultyDisk::open_read_with(const std::string& reached, std::unique_ptr<ReadFile>* file,
                                  Status (Disk::*open)(std::string_view,
                                                       std::unique_ptr<ReadFile>*)) {
  // Both kinds of open for reading share this one count and plan.
  if (auto fault = strike(Operation::kOpenRead)) return fault_status(*fault);
  std::unique_ptr<ReadFile> base;
  Status status = (base_.*open)(reached, &base);
  // `file` is set only on success and is left as it was otherwise.
  if (status.ok()) *file = std::make_unique<FaultyReadFile>(*this, std::move(base));
  return status;
}

Status FaultyDisk::open_read(std::string_view name, std::unique_ptr<ReadFile>* file) {
  // The redirection applies before the cached copy is looked up. Both happen before strike(), so
  // an open that fails by plan still uses up a redirected one.
  return open_read_with(cached(reached(name)), file, &Disk::open_read);
}

Status FaultyDisk::open_read_uncached(std::string_view name, std::unique_ptr<ReadFile>* file) {
  return open_read_with(reached(name), file, &Disk::open_read_uncached);
}

Status FaultyDisk::open_append(std::string_view name, std::unique_ptr<WriteFile>* file) {
  if (auto fault = strike(Operation::kOpenAppend)) return fault_status(*fault);
  std::unique_ptr<WriteFile> base;
  // Here the fault is checked first, so a failed open leaves the redirections as they were.
  Status status = base_.open_append(reached(name), &base);
  if (status.ok()) *file = std::make_unique<FaultyWriteFile>(*this, std::move(base));
  return status;
}

Status FaultyDisk::open_write(std::string_view name, std::unique_ptr<WriteFile>* file) {
  if (auto fault = strike(Operation::kOpenWrite)) return fault_status(*fault);
  std::unique_ptr<WriteFile> base;
  // Opens the name as given, with no redirection.
  Status status = base_.open_write(name, &base);
  if (status.ok()) *file = std::make_unique<FaultyWriteFile>(*this, std::move(base));
  return status;
}

Status FaultyDisk::rename(std::string_view from, std::string_view to) {
  // A planned fault returns before the real disk is touched, so both names stay as they were.
  if (auto fault = strike(Operation::kRename)) return fault_status(*fault);
  return base_.rename(from, to);
}

Status FaultyDisk::remove(std::string_view name) {
  if (auto fault = strike(Operation::kRemove)) return fault_status(*fault);
  return base_.remove(name);
}

Status FaultyDisk::sync_dir() {
  if (auto fault = strike(Operation::kSyncDir)) return fault_status(*fault);
  return base_.sync_dir();
}

Status FaultyDisk::lock_dir(const LockSet& ranges, LockWait wait, std::unique_ptr<DirLock>* lock) {
  if (auto fault = strike(Operation::kLockDir)) return fault_status(*fault);
  // The lock handed out is the real disk's own, so giving it up is neither counted nor made to
  // fail.
  return base_.lock_dir(ranges, wait, lock);
}

Status FaultyDisk::look_up(std::string_view name, Entry* entry) {
  if (auto fault = strike(Operation::kLookUp)) return fault_status(*fault);
  return base_.look_up(name, entry);
}

Status FaultyDisk::list_folder(std::vector<Entry>* entries) {
  if (auto fault = strike(Operation::kListFolder)) return fault_status(*fault);
  return base_.list_folder(entries);
}

}  // namespace files
