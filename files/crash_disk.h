#pragma once
// A test hook: a Disk that kills the program at one chosen point of its file work, to show what
// a crash there leaves behind. The program installs it only when ZJMAIL_CRASH_AT=N is set; it
// does nothing else. Every call of the disk, of its files and of the directory lock has a point
// before it and one after it, and a write one more in its middle, once half its bytes are
// written. At the N-th point (from 1) the program flushes its streams (so the trace shows all
// it did), names the point on standard error and kills itself with SIGKILL:
//
//   zjmail: crash point 7: midway write sbob@x.org
//
// "<point>: <before|midway|after> <call> <file>"; the lock's file is "zjmail lock".

#include <string_view>

#include "files/disk.h"

namespace files {

class CrashDisk : public Disk {
 public:
  CrashDisk(Disk& base, long crash_point) : base_(base), crash_point_(crash_point) {}

  Status open_read(std::string_view name, std::unique_ptr<ReadFile>* file) override;
  Status open_append(std::string_view name, std::unique_ptr<WriteFile>* file) override;
  Status open_write(std::string_view name, std::unique_ptr<WriteFile>* file) override;
  Status rename(std::string_view from, std::string_view to) override;
  Status remove(std::string_view name) override;
  Status sync_dir() override;
  Status lock_dir(const LockSet& ranges, LockWait wait, std::unique_ptr<DirLock>* lock) override;
  // Look-ups change nothing, so a crash before or after one is a crash beside its neighbours.
  Status look_up(std::string_view name, Entry* entry) override {
    return base_.look_up(name, entry);
  }
  Status list_folder(std::vector<Entry>* entries) override { return base_.list_folder(entries); }
  Status current_identity(std::string_view name, FileIdentity* id) override {
    return base_.current_identity(name, id);
  }
  void refresh_names() override { base_.refresh_names(); }

  // Counts one point; at the chosen one the process ends here. Used by the wrapped files too.
  void point(std::string_view when, std::string_view call, std::string_view name);

 private:
  Disk& base_;
  long crash_point_;
  long points_passed_ = 0;
};

}  // namespace files
