#pragma once
// Where an export writes: an mbox file or standard output, or a Maildir folder. Paths are the
// user's own, so they are opened with the user's rights; an existing one is refused unless the
// user said to append to it or replace it. What is created is its owner's alone. Only what was
// named is written: an mbox is a regular file of one name (or made new), a Maildir and its
// tmp, new and cur are folders, and a link, a FIFO or a device under the name is refused.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace exporting {

using base::Status;

enum class Existing { kRefuse, kAppend, kReplace };

class Output {
 public:
  virtual ~Output() = default;
  // Writes messages that follow one another in `messages`, each ending where `ends` says.
  virtual Status write(std::string_view messages, std::span<const std::size_t> ends) = 0;
  // Everything is written and flushed to disk.
  virtual Status finish() = 0;
};

// "-" is standard output, which is written as it is.
Status open_mbox(const std::string& path, Existing existing, std::unique_ptr<Output>* out);
// Creates the folder with its tmp, new and cur; kAppend adds to an existing Maildir, kReplace
// is refused: a folder is not emptied on a guess.
Status open_maildir(const std::string& path, Existing existing, std::unique_ptr<Output>* out);

}  // namespace exporting
