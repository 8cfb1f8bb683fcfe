#include "export/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/posix_file.h"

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

// Messages come in batches of many: each is written as it is, in one go.
class MboxOutput : public Output {
 public:
  MboxOutput(int fd, std::string name, bool owned)
      : fd_(fd), name_(std::move(name)), owned_(owned) {}
  ~MboxOutput() override {
    if (owned_) ::close(fd_);
  }

  // Written before the first message.
  void lead_with(std::string lead) { lead_ = std::move(lead); }

  Status write(std::string_view messages, std::span<const std::size_t>) override {
    if (!lead_.empty()) {
      Status led = put(lead_);
      if (!led.ok()) return led;
      lead_.clear();
    }
    return put(messages);
  }

  Status finish() override {
    Status led = lead_.empty() ? Status::success() : put(lead_);
    if (!led.ok() || !owned_) return led;
    if (::fsync(fd_) != 0) return failed("flush " + name_ + " to disk", errno);
    return Status::success();
  }

 private:
  Status put(std::string_view data) {
    Status written = write_all(fd_, data);
    if (!written.ok()) return Status::error("could not write " + name_ + ": " + written.message());
    return Status::success();
  }

  int fd_;
  std::string name_;
  bool owned_;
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
  *fd = base::retry([&] {
    return ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (*fd >= 0) return Status::success();
  const int error = errno;
  struct stat st {};
  if ((error == ENOTDIR || error == ELOOP) &&
      ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    return Status::error(shown + (S_ISLNK(st.st_mode) ? " is a link, not a folder"
                                                      : " is not a folder"));
  if (error == ENOENT) return Status::error(shown + " does not exist");
  return Status::error("could not open the folder " + shown + ": " + base::plain_reason(error));
}

// The descriptors of a Maildir's tmp and new, in which every name is made and moved.
struct MaildirFolders {
  int tmp = -1;
  int newer = -1;
};

class MaildirOutput : public Output {
 public:
  MaildirOutput(std::string path, MaildirFolders folders)
      : path_(std::move(path)), folders_(folders) {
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
    ::close(folders_.tmp);
    ::close(folders_.newer);
  }

  Status write(std::string_view messages, std::span<const std::size_t> ends) override {
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
      Status written = write_message(messages.substr(begin, end - begin));
      if (!written.ok()) return written;
      begin = end;
    }
    return Status::success();
  }

  // One file in tmp/, moved to new/ once it is whole.
  Status write_message(std::string_view message) {
    std::string number = std::to_string(++count_);
    number.insert(0, number.size() < 8 ? 8 - number.size() : 0, '0');
    const std::string name = stamp_ + number + "." + host_;
    const std::string tmp = path_ + "/tmp/" + name;
    const int fd = ::openat(folders_.tmp, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return failed("create " + tmp, errno);
    Status written = write_all(fd, message);
    if (::close(fd) != 0 && written.ok()) written = Status::error(std::strerror(errno));
    if (!written.ok()) {
      ::unlinkat(folders_.tmp, name.c_str(), 0);
      return Status::error("could not write " + tmp + ": " + written.message());
    }
    if (::renameat(folders_.tmp, name.c_str(), folders_.newer, name.c_str()) != 0)
      return failed("move " + tmp + " to new/", errno);
    return Status::success();
  }

  // One flush of the file system for every message written, rather than one each.
  Status finish() override {
    return ::syncfs(folders_.newer) == 0 ? Status::success()
                                         : failed("flush " + path_ + " to disk", errno);
  }

 private:
  std::string path_;
  MaildirFolders folders_;
  std::string stamp_;
  std::string host_;
  unsigned long count_ = 0;
};

// tmp, new and cur inside the Maildir `dir`, made when `make` says so; each must be a folder
// of its own, not a link. Only tmp and new stay open.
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
  ::close(opened[2]);
  if (!status.ok()) {
    ::close(opened[0]);
    ::close(opened[1]);
    return status;
  }
  *folders = {opened[0], opened[1]};
  return Status::success();
}

}  // namespace

Status open_mbox(const std::string& path, Existing existing, std::unique_ptr<Output>* out) {
  if (path == "-") {
    *out = std::make_unique<MboxOutput>(STDOUT_FILENO, "standard output", false);
    return Status::success();
  }
  // Only a regular file of one name is written, never a link's target, a FIFO or a device;
  // a file replaced is emptied only once it is known to be such a file. Appending reads the
  // end first (see end_with_blank_line).
  int flags = (existing == Existing::kAppend ? O_RDWR : O_WRONLY) | O_CREAT;
  flags |= existing == Existing::kAppend ? O_APPEND : existing == Existing::kRefuse ? O_EXCL : 0;
  int fd = -1;
  const Status opened = base::open_regular(path, flags, 0600, base::Links::kOne, &fd);
  if (!opened.ok() && errno == EEXIST)
    return Status::error(path + " exists: --append adds to it, --force replaces it");
  if (!opened.ok()) return Status::error("could not open " + path + ": " + opened.message());
  auto mbox = std::make_unique<MboxOutput>(fd, path, true);
  if (existing == Existing::kReplace && base::retry([&] { return ::ftruncate(fd, 0); }) != 0)
    return failed("empty " + path, errno);
  if (existing == Existing::kAppend) {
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
  ::close(dir);
  if (!status.ok() && !made)
    return Status::error(path + " is no Maildir to add to: " + status.message());
  if (!status.ok()) return status;
  *out = std::make_unique<MaildirOutput>(path, folders);
  return Status::success();
}

}  // namespace exporting
