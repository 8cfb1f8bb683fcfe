#pragma once
// Where an export writes: an mbox file or standard output, or a Maildir folder. Paths are the
// user's own, so they are opened with the user's rights; an existing one is refused unless the
// user said to append to it or replace it. What is created is its owner's alone. Only what was
// named is written: an mbox is a regular file of one name (or made new), a Maildir and its
// tmp, new and cur are folders, and a link, a FIFO or a device under the name is refused.
//
// An export that fails leaves the output as it found it (abandon): an mbox added to is cut
// back to its length before, one it made is removed, one it replaces is written beside it and
// renamed over it only when whole, and the files written into a Maildir are removed.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace exporting {

using base::Status;

class PresentIds;

enum class Existing { kRefuse, kAppend, kReplace };

// Where a message of a batch ends, and its date (seconds since 1970), which a Maildir gives
// its file as the time it was last changed: readers take that for when the mail came.
struct MessageEnd {
  std::size_t end = 0;
  std::int64_t date = 0;
};

class Output {
 public:
  virtual ~Output() = default;
  // Writes messages that follow one another in `messages`, each ending where `ends` says.
  virtual Status write(std::string_view messages, std::span<const MessageEnd> ends) = 0;
  // Everything is written and flushed to disk.
  virtual Status finish() = 0;
  // After a failure: takes back what this export wrote. Says what the output is left as, to
  // follow the failure ("box is as it was"), and when that fails, what is left of the export.
  virtual std::string abandon() = 0;
  // The Message-IDs of the messages already in an output added to.
  virtual Status read_present(PresentIds* ids) = 0;
};

// "-" is standard output, which is written as it is.
Status open_mbox(const std::string& path, Existing existing, std::unique_ptr<Output>* out);
// Creates the folder with its tmp, new and cur; kAppend adds to an existing Maildir, kReplace
// is refused: a folder is not emptied on a guess.
Status open_maildir(const std::string& path, Existing existing, std::unique_ptr<Output>* out);

}  // namespace exporting
