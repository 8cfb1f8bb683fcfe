/*
 * Picks the disk that disk() hands out, a static PosixDisk unless g_disk points elsewhere.
 * Overrides nest by saving the previous pointer, so they must end in reverse order.
 */
#include "files/disk.h"

#include "files/dir_lock.h"

namespace files {
namespace {

Disk* g_disk = nullptr;

}  // namespace

Disk& disk() {
  static PosixDisk posix;
  return g_disk != nullptr ? *g_disk : posix;
}

Status Disk::lock_dir(const LockSet& ranges, LockWait wait, std::unique_ptr<DirLock>* lock) {
  return lock_posix_dir(
      ranges, lock, wait == LockWait::kPatiently ? lock_patience() : std::chrono::milliseconds(0));
}

DiskOverride::DiskOverride(Disk& replacement) : previous_(g_disk) { g_disk = &replacement; }

DiskOverride::~DiskOverride() { g_disk = previous_; }

}  // namespace files
