/*
 * Holds one process-wide group setting, which decides both the mode for creating files and how
 * fit_access corrects a descriptor after opening.
 */
#include "files/file_access.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "base/posix_file.h"

namespace files {

using base::from_errno;
namespace {

constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupToo = kOwnerOnly | S_IRGRP | S_IWGRP;

std::optional<gid_t> g_group;

Status fit_shared(int fd, gid_t group) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return from_errno(errno);
  // A non-owner's fchmod would fail with EPERM, so another user's file is accepted as it stands.
  if (st.st_uid != ::geteuid()) return Status::success();
  if (st.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0)
    return from_errno(errno);
  // The mask takes in the set-id and sticky bits, so 02660 is reset while an exact 0660 costs no
  // call.
  if ((st.st_mode & 07777) != kGroupToo && ::fchmod(fd, kGroupToo) != 0) return from_errno(errno);
  return Status::success();
}

}  // namespace

void share_files_with_group(gid_t group) { g_group = group; }
void keep_files_private() { g_group.reset(); }

mode_t created_file_mode() { return g_group ? kGroupToo : kOwnerOnly; }

Status fit_access(int fd, Opened how) {
  if (g_group) return fit_shared(fd, *g_group);
  if (how == Opened::kKept) return Status::success();
  return ::fchmod(fd, kOwnerOnly) == 0 ? Status::success() : from_errno(errno);
}

}  // namespace files
