#pragma once
// A mailbox opened for an export that reads it in parts: several threads at once, each a run
// of records of its own, and as often as it needs. Every read is of the one file opened, up
// to the length it had then: the same records, whatever is done to the mailbox's name meanwhile
// (an append writes only past the whole records, a rewrite or a removal puts another file in
// the name's place while this one lives on, open).

#include <cstdint>
#include <span>

#include "base/status.h"

namespace folder {

class MailboxParts {
 public:
  virtual ~MailboxParts() = default;

  // The whole records the mailbox held when opened (0 for one that is not there).
  virtual std::uint64_t records() const = 0;
  // When it was last changed (now, for a mailbox that is not there).
  virtual std::int64_t modified() const = 0;
  // Fills `into`, a whole number of records, with those from record `first` on; any thread
  // may call it, at the same time as others. The Status says why they could not be read.
  virtual base::Status read(std::uint64_t first, std::span<std::uint8_t> into) = 0;
};

}  // namespace folder
