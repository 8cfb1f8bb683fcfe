/*
 * Lists, looks up and mends entries of the current directory. Look-ups, listings and cuts go
 * through disk(), so an override reaches them, while mode, group, mkdir and move changes call the
 * system directly on the real directory.
 */
#include "files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "base/posix_file.h"
#include "files/disk.h"

namespace files {

using base::from_errno;
using base::retry;
namespace {

}  // namespace

Status list_folder(std::vector<Entry>* entries) {
  entries->clear();
  if (Status listed = disk().list_folder(entries); !listed.ok()) return listed;
  std::sort(entries->begin(), entries->end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return Status::success();
}

Status look_up(std::string_view name, Entry* entry) { return disk().look_up(name, entry); }

bool folder_gone() {
  Entry here;
  const Status looked = look_up(".", &here);
  // On Linux a removed working directory can still be looked up as ".", but with a link count of
  // 0. Other look-up failures do not count as gone.
  return looked.is_not_found() || (looked.ok() && here.links == 0);
}

namespace {

// Opened without following a link or waiting on a FIFO, then changed through the descriptor,
// so the change lands on the file that was looked at. Opened as a path only, so that a file its
// owner may not read (mode 0000) can still be given its mode.
Status change_opened(std::string_view name, const std::function<int(const char* opened)>& change) {
  const std::string path(name);
  // O_PATH with O_NOFOLLOW opens a link itself, which the type test below then refuses. fchmod and
  // fchown reject such a descriptor, hence the /proc/self/fd path.
  const int fd = retry([&] { return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return from_errno(errno);
  struct stat st {};
  Status result = Status::success();
  if (::fstat(fd, &st) != 0)
    result = from_errno(errno);
  else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    result = Status::error("not a regular file");
  else if (change(("/proc/self/fd/" + std::to_string(fd)).c_str()) != 0)
    result = from_errno(errno);
  ::close(fd);
  return result;
}

}  // namespace

Status set_mode(std::string_view name, unsigned mode) {
  return change_opened(name,
                       [&](const char* opened) { return ::chmod(opened, static_cast<mode_t>(mode)); });
}

Status set_group(std::string_view name, unsigned group) {
  return change_opened(name, [&](const char* opened) {
    return ::chown(opened, static_cast<uid_t>(-1), static_cast<gid_t>(group));
  });
}

Status make_folder(std::string_view name, unsigned mode) {
  const std::string path(name);
  // mkdir's mode is cut by the umask, 0770 under 0022 giving 0750, so it is set again. A directory
  // that already exists keeps the mode it has.
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return set_mode(name, mode);
  if (errno != EEXIST) return from_errno(errno);
  Entry existing;
  Status found = look_up(name, &existing);
  if (!found.ok()) return found;
  return existing.kind == EntryKind::kDirectory ? Status::success()
                                                : Status::error("it exists and is no folder");
}

Status move_into(std::string_view name, std::string_view folder, std::string* moved_to) {
  const std::string from(name);
  const std::string base = std::string(folder) + "/" + from;
  for (int n = 0;; ++n) {
    const std::string to = n == 0 ? base : base + "." + std::to_string(n);
    // RENAME_NOREPLACE makes the test and the move one step, so a file that appears meanwhile is
    // not overwritten. With "box" and "box.1" taken, the third try gives "box.2".
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      *moved_to = to;
      // The path is already set here, so the caller knows where the file went even when this flush
      // fails.
      return disk().sync_dir();
    }
    if (errno != EEXIST) return from_errno(errno);
  }
}

Status cut_to(std::string_view name, std::uint64_t length) {
  std::unique_ptr<WriteFile> file;
  Status opened = disk().open_append(name, &file);
  if (!opened.ok()) return opened;
  std::uint64_t size = 0;
  Status done = file->size(&size);
  // Truncating to a greater length would pad the file with zeros, so 100 bytes cut to 120 is an
  // error.
  if (done.ok() && size < length) return Status::error("the file is shorter than that");
  if (done.ok()) done = file->truncate(length);
  if (done.ok()) done = file->sync();
  Status closed = file->close();
  // The earliest failure is the one reported; an error from closing shows only when all before it
  // succeeded.
  return done.ok() ? closed : done;
}

}  // namespace files
