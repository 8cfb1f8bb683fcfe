#pragma once
// Files of fixed-size records laid end to end, with no header and nothing between them. A file
// whose length is not a whole number of records ends in an incomplete record, which no reader
// sees. Names are used as given (see rules/names.h for names formed from addresses); a name
// that names no file of the current directory is never opened: it reads as a file that cannot
// be opened, and appending or rewriting it fails. Appends, rewrites and removals each run under
// the lock of the files they change (files/dir_lock.h), so a second program in the directory
// loses nothing. On a network file system every read goes to the server, past the client's
// copy of the file, which may miss another computer's last appends.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"

namespace files {

using base::Status;

enum class ScanStep { kContinue, kStop };

// Hands the whole records of the file to `visit`, front to back, until it answers kStop or no
// whole record is left (a read error also ends the scan). False when the file cannot be opened.
bool read_records(std::string_view name, std::size_t record_size,
                  const std::function<ScanStep(std::span<const std::uint8_t>)>& visit);

// The same, a block at a time, telling why a scan could not be made or finished: not_found when
// the file does not exist, an error when it cannot be opened (a name that names no file, a
// file that is no regular file of its own) or a read fails.
Status scan_record_blocks(std::string_view name, std::size_t record_size,
                          const std::function<ScanStep(std::span<const std::uint8_t>)>& visit);

// The same, a block at a time: `visit` gets one or more whole records back to back, so that a
// scan that looks at raw bytes pays one call per block rather than per record.
bool read_record_blocks(std::string_view name, std::size_t record_size,
                        const std::function<ScanStep(std::span<const std::uint8_t>)>& visit);

class ReadFile;

// A file kept open after a scan, to hand its first records over again just as the scan read
// them. Whatever became of the name since, they are the same bytes: an append writes only past
// the whole records (an incomplete one at the end is what it cuts), and a rewrite or a removal
// puts another file in the name's place, while this one lives on as long as it is open.
class KeptRecords {
 public:
  KeptRecords(std::unique_ptr<ReadFile> file, std::string_view name, std::size_t record_size);
  ~KeptRecords();

  // The first `records` whole records (fewer if the file holds fewer), front to back, a block
  // at a time, until `visit` answers kStop; the Status says why they could not be read.
  Status read_again(std::uint64_t records,
                    const std::function<ScanStep(std::span<const std::uint8_t>)>& visit);

 private:
  std::unique_ptr<ReadFile> file_;
  std::string name_;
  std::size_t record_size_;
};

// read_record_blocks, and the file kept open in *kept when it was opened.
bool read_record_blocks(std::string_view name, std::size_t record_size,
                        const std::function<ScanStep(std::span<const std::uint8_t>)>& visit,
                        std::unique_ptr<KeptRecords>* kept);

// Adds one record at the end, creating the file (owner only) when missing. The record is
// written whole or not at all; an incomplete record left by an earlier failure is cut off
// first, so the new one starts on a record boundary. A file the append created and could not
// write is removed again. The record is flushed to disk, and the folder too when the append
// created the file (an append to a file that was there adds no entry to flush).
Status append_record(std::string_view name, std::span<const std::uint8_t> record);

// The same for several whole records back to back, in one write and one flush: all are
// written, or none.
Status append_records(std::string_view name, std::span<const std::uint8_t> records,
                      std::size_t record_size);

// Replaces the file by the records for which `keep` is true, in their order, written to
// `temp_name` (created or emptied, owner only), flushed, and renamed over `name`. `keep` is
// asked once for each whole record, front to back, so it may count them. On failure the file
// is as it was, `temp_name` is gone and the Status says what failed. A missing file becomes an
// empty one; an incomplete record at the end is dropped.
Status rewrite_records(std::string_view name, std::string_view temp_name, std::size_t record_size,
                       const std::function<bool(std::span<const std::uint8_t>)>& keep);

// Writes a small file of the program's own: created anew (owner only) holding exactly `bytes`,
// flushed to disk with its folder. On failure it is removed again, so it is whole or absent
// (but for a kill midway, after which it holds part of `bytes`).
Status write_whole_file(std::string_view name, std::span<const std::uint8_t> bytes);

// Deletes the file. A missing file, or a name that names no file, is not an error.
Status remove_file(std::string_view name);

}  // namespace files
