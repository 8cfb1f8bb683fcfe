#pragma once
// The outcome of an operation that can fail for reasons outside the program (a file, the disk):
// success, or a sentence saying what failed and why. Shared by the file layer and the screen
// layer, which know nothing of each other.

#include <string>
#include <utility>

namespace base {

// The factory for success is success(): a static ok() cannot sit beside the query ok().
class [[nodiscard]] Status {
 public:
  static Status success() { return Status(Code::kOk, {}); }
  static Status error(std::string what) { return Status(Code::kError, std::move(what)); }
  // The file does not exist: callers that treat a missing file as empty test for it.
  static Status not_found(std::string what) { return Status(Code::kNotFound, std::move(what)); }
  // The file the name led to is gone from under it (a network file system's stale handle):
  // opening the files again may well succeed where the work failed.
  static Status stale(std::string what) { return Status(Code::kStale, std::move(what)); }
  // The same kind of outcome as `cause`, with another message (what was being done, then why).
  static Status like(const Status& cause, std::string what) {
    return Status(cause.code_, std::move(what));
  }

  bool ok() const { return code_ == Code::kOk; }
  bool is_not_found() const { return code_ == Code::kNotFound; }
  bool is_stale() const { return code_ == Code::kStale; }
  // Empty for success, e.g. "could not write the temporary file Tempzj: the disk is full".
  const std::string& message() const { return message_; }

 private:
  enum class Code { kOk, kError, kNotFound, kStale };
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_;
  std::string message_;
};

}  // namespace base
