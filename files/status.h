#pragma once
// The outcome of an operation that can fail for reasons outside the program.

#include <string>
#include <utility>

namespace files {

class [[nodiscard]] Status {
 public:
  static Status success() { return Status(); }
  static Status error(std::string what) { return Status(std::move(what)); }

  bool ok() const { return message_.empty(); }
  // A sentence saying what failed; empty when nothing did.
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  explicit Status(std::string what) : message_(std::move(what)) {}
  std::string message_;
};

}  // namespace files
