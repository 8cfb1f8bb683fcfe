#pragma once
// Appends of several threads of this process to one file, gathered (the folder's service serves
// each program in a thread of its own, and many send to one inbox at once). A thread that finds
// another appending to the file leaves its record to whichever thread appends next, which
// writes every record left to it in one write and one flush under the file's lock: where each
// record cost a flush of the file in turn, a few flushes carry them all. The checks run under
// the lock first, and a record whose check fails is left out. Every thread is
// told the outcome for its record only once the write that held it is flushed to disk or taken
// back, so a record reported written is as safe as one appended alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "base/status.h"
#include "files/lock_set.h"

namespace files {

using base::Status;

// Runs under the lock before the write, given the bytes that the records gathered ahead of
// this one add to the file; when it fails, the record is not written and its thread is told
// that Status.
using AppendCheck = std::function<Status(std::uint64_t bytes_ahead)>;

// A check that says the same for every record of its kind (the mailbox's owner still
// registered, say): asked once a write for each kind, however many of its records the write
// holds, before their own checks; when it fails, each of them is told that Status.
struct KindCheck {
  std::string_view kind;
  const std::function<Status()>& check;
};

struct GatheredAppend {
  std::string_view name;  // the file (files/record_file.h)
  const LockSet& ranges;  // held for the checks and the write; they include the file's
  KindCheck of_kind;
  const AppendCheck& check;
};

Status append_gathered(const GatheredAppend& append, std::span<const std::uint8_t> record);

// The records waiting for a writer in appends to `name` (for tests).
std::size_t gathered_waiting(std::string_view name);

}  // namespace files
