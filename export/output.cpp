#include "export/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/posix_file.h"
#include "export/present_ids.h"
#include "files/early_writeback.h"

namespace exporting {
namespace {

Status failed(const std::string& doing, int error) {
  return Status::error("could not " + doing + ": " + std::strerror(error));
}

Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Status::error(std::strerror(errno));
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Status::success();
}

// Whether `path` still names the file open as `fd`, so that only that file is removed by name.
bool still_names(const std::string& path, int fd) {
  struct stat open_st {};
  struct stat named {};
  return ::fstat(fd, &open_st) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open_st.st_dev == named.st_dev && open_st.st_ino == named.st_ino;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The folder of `path` flushed to disk, so that a rename in it lasts.
Status sync_folder_of(const std::string& path) {
  const std::string folder = folder_of(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("open the folder " + folder, errno);
  const int synced = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return synced == 0 ? Status::success()
                     : failed("flush the folder " + folder + " to disk", synced);
}

// How an mbox came to be written, which says how a failed export takes it back.
enum class MboxKind {
  kStandardOutput,  // written as it goes: nothing to take back
  kMade,            // a file it created: removed
  kAddedTo,         // cut back to its length before
  kReplacing,       // a new file beside it, renamed over it once whole: the new one removed
};

// Messages come in batches of many: each is written as it is, in one go.
class MboxOutput : public Output {
 public:
  // `file` is the file written: for kReplacing the one beside `name`, at `temp`; for kAddedTo,
  // `before` is its length before the export.
  // A file the export makes is written front to back, so the disk can start on it early
  // (files/early_writeback.h) and its flush overlaps the formatting.
  MboxOutput(int fd, std::string name, MboxKind kind, off_t before = 0, std::string temp = {})
      : fd_(fd),
        name_(std::move(name)),
        kind_(kind),
        before_(before),
        temp_(std::move(temp)),
        early_(kind == MboxKind::kMade || kind == MboxKind::kReplacing
                   ? std::make_unique<files::EarlyWriteback>(fd)
                   : nullptr) {}
  ~MboxOutput() override {
    early_.reset();  // the helper is done with the descriptor before it goes
    if (kind_ != MboxKind::kStandardOutput) ::close(fd_);
  }

  // Written before the first message.
  void lead_with(std::string lead) { lead_ = std::move(lead); }

  Status write(std::string_view messages, std::span<const MessageEnd>) override {
    if (!lead_.empty()) {
      Status led = put(lead_);
      if (!led.ok()) return led;
      lead_.clear();
    }
    return put(messages);
  }

  Status finish() override {
    Status led = lead_.empty() ? Status::success() : put(lead_);
    if (!led.ok() || kind_ == MboxKind::kStandardOutput) return led;
    if (early_) early_->stop();
    if (::fsync(fd_) != 0) return failed("flush " + shown() + " to disk", errno);
    if (kind_ != MboxKind::kReplacing) return Status::success();
    if (::rename(temp_.c_str(), name_.c_str()) != 0) return failed("replace " + name_, errno);
    renamed_ = true;
    return sync_folder_of(name_);
  }

  std::string abandon() override {
    switch (kind_) {
      case MboxKind::kStandardOutput:
        return "what went to standard output stays";
      case MboxKind::kMade:
        if (!still_names(name_, fd_))
          return "left " + name_ + " alone: the name no longer leads to the file it made";
        if (::unlink(name_.c_str()) != 0)
          return "could not remove " + name_ + " (" + base::plain_reason(errno) +
                 "): it holds part of the export";
        return "removed " + name_ + ", which it had made";
      case MboxKind::kAddedTo:
        return cut_back();
      case MboxKind::kReplacing:
        if (renamed_) return name_ + " holds the whole export";
        if (::unlink(temp_.c_str()) != 0)
          return name_ + " is as it was; could not remove " + temp_ + " (" +
                 base::plain_reason(errno) + "), which holds part of the export";
        return name_ + " is as it was";
    }
    return {};
  }

  Status read_present(PresentIds* ids) override {
    if (kind_ != MboxKind::kAddedTo) return Status::success();
    Status read = read_present_ids(fd_, Holding::kMbox, ids);
    return read.ok() ? read : Status::error("could not read " + name_ + ": " + read.message());
  }

 private:
  std::string shown() const { return kind_ == MboxKind::kReplacing ? temp_ : name_; }

  Status put(std::string_view data) {
    Status written = write_all(fd_, data);
    if (!written.ok())
      return Status::error("could not write " + shown() + ": " + written.message());
    written_ += data.size();
    if (early_) early_->written(written_);
    return Status::success();
  }

  std::string cut_back() {
    const std::string length = std::to_string(before_) + " bytes";
    if (base::retry([&] { return ::ftruncate(fd_, before_); }) != 0 || ::fsync(fd_) != 0)
      return "could not cut " + name_ + " back to its " + length + " (" +
             base::plain_reason(errno) + "): what follows them is part of the export";
    return name_ + " is cut back to its " + length + ", as it was";
  }

  int fd_;
  std::string name_;
  MboxKind kind_;
  off_t before_;
  std::string temp_;
  std::unique_ptr<files::EarlyWriteback> early_;
  std::uint64_t written_ = 0;  // bytes written, from the file's start where early_ is set
  bool renamed_ = false;
  std::string lead_;
};

// An mbox added to must end in a blank line, so that the first new separator starts a line.
Status end_with_blank_line(int fd, const std::string& path, std::string& lead) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failed("read " + path, errno);
  if (st.st_size == 0) return Status::success();
  char tail[2] = {0, 0};
  const off_t from = st.st_size >= 2 ? st.st_size - 2 : 0;
  const ssize_t got = ::pread(fd, tail, static_cast<std::size_t>(st.st_size - from), from);
  if (got < 0) return failed("read " + path, errno);
  const std::string_view end(tail, static_cast<std::size_t>(got));
  if (end.ends_with("\n\n") || end == "\n") return Status::success();
  lead = end.ends_with("\n") ? "\n" : "\n\n";
  return Status::success();
}

// A folder opened without following a link, so that nothing is written through one.
Status open_folder(int at, const std::string& name, const std::string& shown, int* fd) {
  *fd = base::retry(
      [&] { return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (*fd >= 0) return Status::success();
  const int error = errno;
  struct stat st {};
  if ((error == ENOTDIR || error == ELOOP) &&
      ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return Status::error(shown +
                         (S_ISLNK(st.st_mode) ? " is a link, not a folder" : " is not a folder"));
  if (error == ENOENT) return Status::error(shown + " does not exist");
  return Status::error("could not open the folder " + shown + ": " + base::plain_reason(error));
}

// The descriptors of a Maildir and its tmp, new and cur: every name is made in tmp and moved
// to new; new and cur are read for the messages it holds.
struct MaildirFolders {
  int dir = -1;
  int tmp = -1;
  int newer = -1;
  int cur = -1;
};

class MaildirOutput : public Output {
 public:
  // `made`: the export created the folder, so a failed one removes it.
  MaildirOutput(std::string path, MaildirFolders folders, bool made)
      : path_(std::move(path)), folders_(folders), made_(made) {
    timeval now{};
    ::gettimeofday(&now, nullptr);
    char host[256] = "localhost";
    ::gethostname(host, sizeof host - 1);
    // One stamp for the whole export, then a counter: names are unique, and sort as the
    // records stood in the file.
    stamp_ = std::to_string(now.tv_sec) + ".M" + std::to_string(now.tv_usec) + "P" +
             std::to_string(::getpid()) + "Q";
    for (const char c : std::string(host)) {
      if (c == '/')
        host_ += "\\057";
      else if (c == ':')
        host_ += "\\072";
      else
        host_ += c;
    }
  }
  ~MaildirOutput() override {
    for (const int fd : {folders_.dir, folders_.tmp, folders_.newer, folders_.cur}) ::close(fd);
  }

  Status write(std::string_view messages, std::span<const MessageEnd> ends) override {
    std::size_t begin = 0;
    for (const MessageEnd& end : ends) {
      Status written = write_message(messages.substr(begin, end.end - begin), end.date);
      if (!written.ok()) return written;
      begin = end.end;
    }
    return Status::success();
  }

  // One file in tmp/, moved to new/ once it is whole, with the message's date as its time.
  Status write_message(std::string_view message, std::int64_t date) {
    const std::string name = name_of(moved_ + 1);
    const std::string tmp = path_ + "/tmp/" + name;
    const int fd = ::openat(folders_.tmp, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failed("create " + tmp, errno);
    Status written = write_all(fd, message);
    const timespec times[2] = {{static_cast<std::time_t>(date), 0},
                               {static_cast<std::time_t>(date), 0}};
    if (written.ok() && ::futimens(fd, times) != 0)
      written = Status::error("its time cannot be set: " + std::string(std::strerror(errno)));
    if (::close(fd) != 0 && written.ok()) written = Status::error(std::strerror(errno));
    if (written.ok() && ::renameat(folders_.tmp, name.c_str(), folders_.newer, name.c_str()) != 0)
      written = Status::error("could not move " + tmp + " to new/: " + std::strerror(errno));
    if (!written.ok()) {
      ::unlinkat(folders_.tmp, name.c_str(), 0);
      return written.message().starts_with("could not ")
                 ? written
                 : Status::error("could not write " + tmp + ": " + written.message());
    }
    ++moved_;
    return Status::success();
  }

  // One flush of the file system for every message written, rather than one each.
  Status finish() override {
    return ::syncfs(folders_.newer) == 0 ? Status::success()
                                         : failed("flush " + path_ + " to disk", errno);
  }

  std::string abandon() override {
    std::size_t kept = 0;
    int error = 0;
    for (std::size_t n = 1; n <= moved_; ++n)
      if (::unlinkat(folders_.newer, name_of(n).c_str(), 0) != 0) ++kept, error = errno;
    const std::string written = std::to_string(moved_) + " messages it wrote";
    if (kept > 0)
      return "could not remove " + std::to_string(kept) + " of the " + written + " to " + path_ +
             "/new (" + base::plain_reason(error) + ")";
    if (!made_) return path_ + " is as it was: the " + written + " are removed";
    for (const char* sub : {"tmp", "new", "cur"}) ::unlinkat(folders_.dir, sub, AT_REMOVEDIR);
    if (::rmdir(path_.c_str()) != 0)
      return "removed the " + written + "; could not remove the folder " + path_ + " (" +
             base::plain_reason(errno) + ")";
    return "removed " + path_ + ", which it had made";
  }

  // The messages of new/ and cur/; what is not a regular file is passed over.
  Status read_present(PresentIds* ids) override {
    for (const auto& [fd, sub] :
         {std::pair{folders_.newer, "new"}, std::pair{folders_.cur, "cur"}}) {
      Status read = read_folder(fd, ids);
      if (!read.ok())
        return Status::error("could not read " + path_ + "/" + sub + ": " + read.message());
    }
    return Status::success();
  }

 private:
  std::string name_of(std::size_t n) const {
    std::string number = std::to_string(n);
    number.insert(0, number.size() < 8 ? 8 - number.size() : 0, '0');
    return stamp_ + number + "." + host_;
  }

  static Status read_folder(int folder, PresentIds* ids) {
    const int listed = ::dup(folder);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr) {
      if (listed >= 0) ::close(listed);
      return Status::error(base::plain_reason(errno));
    }
    ::rewinddir(dir);
    Status status = Status::success();
    while (const dirent* entry = ::readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      const int fd =
          ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      struct stat st {};
      if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        status = read_present_ids(fd, Holding::kMessage, ids);
      if (fd >= 0) ::close(fd);
      if (!status.ok()) break;
    }
    ::closedir(dir);
    return status;
  }

  std::string path_;
  MaildirFolders folders_;
  bool made_;
  std::string stamp_;
  std::string host_;
  std::size_t moved_ = 0;  // the messages now in new/, named 1 to moved_
};

// tmp, new and cur inside the Maildir `dir`, made when `make` says so; each must be a folder
// of its own, not a link.
Status open_maildir_folders(int dir, const std::string& path, bool make, MaildirFolders* folders) {
  int opened[3] = {-1, -1, -1};
  Status status = Status::success();
  const char* subs[3] = {"tmp", "new", "cur"};
  for (int i = 0; i < 3 && status.ok(); ++i) {
    const std::string shown = path + "/" + subs[i];
    if (make && ::mkdirat(dir, subs[i], 0700) != 0 && errno != EEXIST)
      status = failed("create the folder " + shown, errno);
    else
      status = open_folder(dir, subs[i], shown, &opened[i]);
  }
  if (!status.ok()) {
    for (const int fd : opened) ::close(fd);
    return status;
  }
  *folders = {dir, opened[0], opened[1], opened[2]};
  return Status::success();
}

// A new file beside `path` for the export that replaces it, made new so that no other file is
// written through its name.
Status open_beside(const std::string& path, std::string* temp, int* fd) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = folder + "." + name + ".zjmail-" + std::to_string(::getpid()) + "-" +
            std::to_string(attempt);
    *fd = base::retry([&] {
      return ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (*fd >= 0) return Status::success();
    if (errno != EEXIST) break;
  }
  return failed("create " + *temp + " to replace " + path, errno);
}

// --force: what stands under the name must be a file it may replace; the export goes to a new
// file beside it.
Status open_replacing(const std::string& path, std::unique_ptr<Output>* out) {
  int old = -1;
  const Status checked = base::open_regular(path, O_RDONLY, 0, base::Links::kOne, &old);
  if (!checked.ok() && !checked.is_not_found())
    return Status::error("could not open " + path + ": " + checked.message());
  if (old >= 0) ::close(old);
  std::string temp;
  int fd = -1;
  Status made = open_beside(path, &temp, &fd);
  if (!made.ok()) return made;
  *out = std::make_unique<MboxOutput>(fd, path, MboxKind::kReplacing, 0, std::move(temp));
  return Status::success();
}

}  // namespace

Status open_mbox(const std::string& path, Existing existing, std::unique_ptr<Output>* out) {
  if (path == "-") {
    *out =
        std::make_unique<MboxOutput>(STDOUT_FILENO, "standard output", MboxKind::kStandardOutput);
    return Status::success();
  }
  if (existing == Existing::kReplace) return open_replacing(path, out);
  // Only a regular file of one name is written, never a link's target, a FIFO or a device.
  // Appending reads the end first (see end_with_blank_line) and the messages it holds; a file
  // --append finds missing is made, and taken back as one made.
  bool append = existing == Existing::kAppend;
  int fd = -1;
  Status opened = Status::not_found("");
  if (append) opened = base::open_regular(path, O_RDWR | O_APPEND, 0, base::Links::kOne, &fd);
  if (opened.is_not_found()) {
    append = false;
    opened = base::open_regular(path, O_WRONLY | O_CREAT | O_EXCL, 0600, base::Links::kOne, &fd);
  }
  if (!opened.ok() && errno == EEXIST)
    return Status::error(path + " exists: --append adds to it, --force replaces it");
  if (!opened.ok()) return Status::error("could not open " + path + ": " + opened.message());
  struct stat st {};
  if (append && ::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return failed("read " + path, error);
  }
  auto mbox = std::make_unique<MboxOutput>(fd, path, append ? MboxKind::kAddedTo : MboxKind::kMade,
                                           st.st_size);
  if (append) {
    std::string lead;
    Status ended = end_with_blank_line(fd, path, lead);
    if (!ended.ok()) return ended;
    mbox->lead_with(std::move(lead));
  }
  *out = std::move(mbox);
  return Status::success();
}

Status open_maildir(const std::string& path, Existing existing, std::unique_ptr<Output>* out) {
  if (path == "-") return Status::error("a Maildir is a folder: it cannot go to standard output");
  const bool made = ::mkdir(path.c_str(), 0700) == 0;
  if (!made) {
    if (errno != EEXIST) return failed("create the folder " + path, errno);
    if (existing == Existing::kRefuse) return Status::error(path + " exists: --append adds to it");
    if (existing == Existing::kReplace)
      return Status::error(path + " exists, and a folder is not replaced: remove it, or --append");
  }
  int dir = -1;
  Status status = open_folder(AT_FDCWD, path, path, &dir);
  if (!status.ok()) return status;
  MaildirFolders folders;
  status = open_maildir_folders(dir, path, made, &folders);
  if (!status.ok()) ::close(dir);
  if (!status.ok() && !made)
    return Status::error(path + " is no Maildir to add to: " + status.message());
  if (!status.ok()) return status;
  *out = std::make_unique<MaildirOutput>(path, folders, made);
  return Status::success();
}

}  // namespace exporting
