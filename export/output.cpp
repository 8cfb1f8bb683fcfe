#include "export/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

class MaildirOutput : public Output {
 public:
  explicit MaildirOutput(std::string path) : path_(std::move(path)) {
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
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return failed("create " + tmp, errno);
    Status written = write_all(fd, message);
    if (::close(fd) != 0 && written.ok()) written = Status::error(std::strerror(errno));
    if (!written.ok()) {
      ::unlink(tmp.c_str());
      return Status::error("could not write " + tmp + ": " + written.message());
    }
    const std::string done = path_ + "/new/" + name;
    if (::rename(tmp.c_str(), done.c_str()) != 0) return failed("move " + tmp + " to new/", errno);
    return Status::success();
  }

  // One flush of the file system for every message written, rather than one each.
  Status finish() override {
    const int dir = ::open((path_ + "/new").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return failed("open " + path_ + "/new", errno);
    const int rc = ::syncfs(dir);
    const int error = errno;
    ::close(dir);
    return rc == 0 ? Status::success() : failed("flush " + path_ + " to disk", error);
  }

 private:
  std::string path_;
  std::string stamp_;
  std::string host_;
  unsigned long count_ = 0;
};

bool is_maildir(const std::string& path) {
  struct stat st {};
  for (const char* sub : {"/tmp", "/new", "/cur"})
    if (::stat((path + sub).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return true;
}

}  // namespace

Status open_mbox(const std::string& path, Existing existing, std::unique_ptr<Output>* out) {
  if (path == "-") {
    *out = std::make_unique<MboxOutput>(STDOUT_FILENO, "standard output", false);
    return Status::success();
  }
  // Appending reads the end first (see end_with_blank_line).
  int flags = (existing == Existing::kAppend ? O_RDWR : O_WRONLY) | O_CREAT | O_CLOEXEC;
  flags |= existing == Existing::kAppend    ? O_APPEND
           : existing == Existing::kReplace ? O_TRUNC
                                            : O_EXCL;
  const int fd = ::open(path.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST)
    return Status::error(path + " exists: --append adds to it, --force replaces it");
  if (fd < 0) return failed("open " + path, errno);
  auto mbox = std::make_unique<MboxOutput>(fd, path, true);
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
  if (::mkdir(path.c_str(), 0700) != 0) {
    if (errno != EEXIST) return failed("create the folder " + path, errno);
    if (existing == Existing::kRefuse) return Status::error(path + " exists: --append adds to it");
    if (existing == Existing::kReplace)
      return Status::error(path + " exists, and a folder is not replaced: remove it, or --append");
    if (!is_maildir(path)) return Status::error(path + " is no Maildir (tmp, new and cur)");
  }
  for (const char* sub : {"/tmp", "/new", "/cur"}) {
    if (::mkdir((path + sub).c_str(), 0700) != 0 && errno != EEXIST)
      return failed("create the folder " + path + sub, errno);
  }
  *out = std::make_unique<MaildirOutput>(path);
  return Status::success();
}

}  // namespace exporting
