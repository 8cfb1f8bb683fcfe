#include "files/disk.h"

namespace files {
namespace {

Disk* g_disk = nullptr;

}  // namespace

Disk& disk() {
  static PosixDisk posix;
  return g_disk != nullptr ? *g_disk : posix;
}

DiskOverride::DiskOverride(Disk& replacement) : previous_(g_disk) { g_disk = &replacement; }

DiskOverride::~DiskOverride() { g_disk = previous_; }

}  // namespace files
