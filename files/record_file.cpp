#include "files/record_file.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "files/dir_lock.h"
#include "files/disk.h"
#include "files/names.h"

namespace files {
namespace {

// Files are read and written in blocks of this size, not a system call per record: a whole
// number of pages, large enough that the calls cost little beside the copying, small enough
// that the block stays in the processor's cache while it is scanned. Measured on a mailbox of
// 10^6 records, its listing and a delete by id: 128 KiB blocks spent half the time of the
// copying again in the calls themselves; 512 KiB costs little more than the copying, and
// keeps a run that reads by id well inside its 8 MiB.
constexpr std::size_t kBlockBytes = 512 * 1024;

Status failure(const std::string& doing, const Status& cause) {
  return Status::like(cause, "could not " + doing + ": " + cause.message());
}

Status refused(std::string_view name) {
  if (name.empty()) return Status::error("could not use a file without a name");
  return Status::error("could not use the file " + std::string(name) +
                       ": the name names no file of the current directory");
}

// Once a file is flushed to disk its bytes are there: a close that fails after the flush loses
// nothing, so the work is done and the failure only noted (a caller told otherwise would do
// it again: a second copy of a message, a second account).
void note_failed_close(const std::string& path, const Status& closed) {
  std::fprintf(stderr,
               "zjmail: the file %s was flushed to disk and is kept, but closing it failed: %s\n",
               path.c_str(), closed.message().c_str());
}

// Delivers whole records from a file read a block at a time.
class RecordReader {
 public:
  RecordReader(ReadFile& file, std::size_t record_size)
      : file_(file),
        record_size_(record_size),
        block_(record_size + std::max(record_size, kBlockBytes)) {}

  // Sets *record to the next whole record, or to an empty span when none is left.
  Status next(std::span<const std::uint8_t>* record) {
    if (end_ - begin_ < record_size_) {
      Status filled = refill();
      if (!filled.ok()) return filled;
    }
    if (end_ - begin_ < record_size_) {
      *record = {};
      return Status::success();
    }
    *record = std::span<const std::uint8_t>(block_).subspan(begin_, record_size_);
    begin_ += record_size_;
    return Status::success();
  }

  // Sets *records to every whole record read so far and not yet handed over (at least one),
  // or to an empty span when none is left.
  Status next_block(std::span<const std::uint8_t>* records) {
    Status first = next(records);
    if (!first.ok() || records->empty()) return first;
    const std::size_t more = (end_ - begin_) / record_size_ * record_size_;
    *records =
        std::span<const std::uint8_t>(block_).subspan(begin_ - record_size_, record_size_ + more);
    begin_ += more;
    return Status::success();
  }

 private:
  // What is left of the last block (less than a record) goes just before the place of the
  // next, at record_size_, so every read asks for a whole block at a file offset that is a
  // multiple of it: the copy out of the page cache takes whole pages.
  Status refill() {
    const std::size_t left = end_ - begin_;
    std::memmove(block_.data() + record_size_ - left, block_.data() + begin_, left);
    begin_ = record_size_ - left;
    end_ = record_size_;
    while (end_ - begin_ < record_size_) {
      std::size_t got = 0;
      Status read = file_.read(std::span<std::uint8_t>(block_).subspan(end_), &got);
      if (!read.ok()) return read;
      if (got == 0) break;
      end_ += got;
    }
    return Status::success();
  }

  ReadFile& file_;
  std::size_t record_size_;
  std::vector<std::uint8_t> block_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The temporary file goes on every failure; a failure to remove it is told as well.
Status discard_temp(std::string_view temp_name, const Status& cause) {
  Status removed = disk().remove(temp_name);
  if (removed.ok() || removed.is_not_found()) return cause;
  return Status::error(cause.message() + "; the temporary file " + std::string(temp_name) +
                       " could not be removed either: " + removed.message());
}

// Copies the records to keep a block at a time: each run of kept records in a block is
// written as it stands in the block, with no copy of its own.
Status copy_kept(ReadFile* source, const std::string& name, WriteFile& out, const std::string& temp,
                 std::size_t record_size,
                 const std::function<bool(std::span<const std::uint8_t>)>& keep) {
  if (source == nullptr) return Status::success();  // a missing file has nothing to keep
  RecordReader reader(*source, record_size);
  for (;;) {
    std::span<const std::uint8_t> records;
    Status read = reader.next_block(&records);
    if (!read.ok()) return failure("read the file " + name, read);
    if (records.empty()) return Status::success();
    std::size_t run = 0;  // where the current run of kept records begins
    for (std::size_t at = 0; at <= records.size(); at += record_size) {
      if (at < records.size() && keep(records.subspan(at, record_size))) continue;
      if (at > run) {
        Status written = out.write(records.subspan(run, at - run));
        if (!written.ok()) return failure("write the temporary file " + temp, written);
      }
      run = at + record_size;
    }
  }
}

// Fills the temporary file with the records to keep and makes it safe on disk.
Status write_temp(ReadFile* source, const std::string& name, const std::string& temp,
                  std::size_t record_size,
                  const std::function<bool(std::span<const std::uint8_t>)>& keep) {
  std::unique_ptr<WriteFile> out;
  Status created = disk().open_write(temp, &out);
  if (!created.ok()) return failure("create the temporary file " + temp, created);
  Status copied = copy_kept(source, name, *out, temp, record_size, keep);
  if (!copied.ok()) return copied;
  Status synced = out->sync();
  if (!synced.ok()) return failure("flush the temporary file " + temp + " to disk", synced);
  Status closed = out->close();
  if (!closed.ok()) note_failed_close(temp, closed);
  return Status::success();
}

// Cuts off an incomplete record at the end; *start is where the new record goes.
Status cut_incomplete_tail(WriteFile& file, const std::string& name, std::size_t record_size,
                           std::uint64_t* start) {
  Status sized = file.size(start);
  if (!sized.ok()) return failure("find the length of the file " + name, sized);
  std::uint64_t tail = *start % record_size;
  if (tail == 0) return Status::success();
  *start -= tail;
  Status cut = file.truncate(*start);
  if (!cut.ok()) return failure("cut the incomplete record off the file " + name, cut);
  return Status::success();
}

// The record is written and flushed to disk, or taken back: a record reported written must
// survive a power cut as well as a crash.
Status write_or_take_back(WriteFile& file, const std::string& name,
                          std::span<const std::uint8_t> record, std::uint64_t start) {
  Status written = file.write(record);
  Status failed =
      written.ok() ? Status::success() : failure("write a record to the file " + name, written);
  if (written.ok()) {
    Status synced = file.sync();
    if (synced.ok()) return Status::success();
    failed = failure("flush the file " + name + " to disk", synced);
  }
  Status taken_back = file.truncate(start);
  if (taken_back.ok()) return failed;
  return Status::error(failed.message() +
                       "; the part written could not be taken back: " + taken_back.message());
}

// A file this append created and could not fill goes again: a failed first append leaves no
// empty file behind, which would read as an account file or a mailbox that exists.
Status take_back_created(WriteFile& file, const std::string& path, const Status& failed) {
  (void)file.close();
  Status removed = disk().remove(path);
  if (removed.ok() || removed.is_not_found()) return failed;
  return Status::error(failed.message() + "; the empty file " + path +
                       " could not be removed: " + removed.message());
}

// Another computer of a network file system may have renamed a file over `path` since this one
// last looked the name up; its client can then still lead the name to the file replaced, which
// is gone for everyone else: an append there would be lost, and a rewrite would drop what was
// appended since. So, under the lock, the file opened is checked against the folder as the
// server has it, and opened again when it is not that file.
constexpr int kOpenAttempts = 3;

// An open that found no file is only believed when the folder's listing agrees: a client may
// hold a name as missing, or lead it to a file gone since, after another computer's rename, and
// a rewrite that took the file for missing would put an empty one in its place. *missing is
// true when the listing has no such name either; else the names are refreshed for the next open.
Status confirm_missing(const std::string& path, bool* missing) {
  FileIdentity named;
  Status listed = disk().current_identity(path, &named);
  *missing = listed.is_not_found();
  if (!listed.ok() && !*missing) return listed;
  if (!*missing) disk().refresh_names();
  return Status::success();
}

template <typename File>
Status open_current(const std::string& path, std::unique_ptr<File>* file,
                    Status (Disk::*open)(std::string_view, std::unique_ptr<File>*)) {
  for (int attempt = 1;; ++attempt) {
    Status opened = (disk().*open)(path, file);
    if (opened.is_not_found()) {
      bool missing = false;
      if (Status confirmed = confirm_missing(path, &missing); !confirmed.ok()) return confirmed;
      if (missing) return opened;
      if (attempt == kOpenAttempts)
        return Status::stale("the folder lists the file, but it could not be opened");
      continue;
    }
    if (!opened.ok()) return opened;
    FileIdentity held, named;
    Status known = (*file)->identity(&held);
    if (known.ok()) known = disk().current_identity(path, &named);
    if (known.is_not_found()) known = Status::error("the file was removed meanwhile");
    if (!known.ok()) return known;
    if (!replaced_since(held, named)) return Status::success();
    file->reset();
    if (attempt == kOpenAttempts) return Status::stale("the file was replaced again and again");
  }
}

Status append_locked(const std::string& path, std::span<const std::uint8_t> records,
                     std::size_t record_size) {
  std::unique_ptr<WriteFile> file;
  Status opened = open_current(path, &file, &Disk::open_append);
  if (!opened.ok()) return failure("open the file " + path + " for appending", opened);
  // The length is taken only now, from the file opened and checked against the listing: a
  // network client gives the length it kept from before another computer's appends until its
  // listing is read, and a take-back to that length would cut their records off.
  std::uint64_t start = 0;
  Status appended = cut_incomplete_tail(*file, path, record_size, &start);
  if (appended.ok()) appended = write_or_take_back(*file, path, records, start);
  if (!appended.ok() && file->created()) return take_back_created(*file, path, appended);
  Status closed = file->close();
  if (appended.ok() && !closed.ok()) note_failed_close(path, closed);
  // A file the append created is only sure to be found after a power cut once its folder is;
  // an append to a file that was there changes no entry of the folder, so it is not flushed.
  if (appended.ok() && file->created()) (void)disk().sync_dir();
  return appended;
}

// The file is read here, under the lock, so every record appended before it is taken counts.
Status rewrite_locked(const std::string& path, const std::string& temp, std::size_t record_size,
                      const std::function<bool(std::span<const std::uint8_t>)>& keep) {
  std::unique_ptr<ReadFile> source;
  Status opened = open_current(path, &source, &Disk::open_read_uncached);
  if (!opened.ok() && !opened.is_not_found()) {
    return discard_temp(temp, failure("open the file " + path, opened));
  }
  Status written = write_temp(source.get(), path, temp, record_size, keep);
  if (!written.ok()) return discard_temp(temp, written);
  Status renamed = disk().rename(temp, path);
  if (!renamed.ok()) {
    return discard_temp(temp,
                        failure("rename the temporary file " + temp + " to " + path, renamed));
  }
  // The new file is in place; a failed flush of the directory only leaves it less sure to
  // survive a power cut, so it is not told as a failure of the work.
  (void)disk().sync_dir();
  return Status::success();
}

// Reads the file through `reader` to its end, or until visit stops it or `records` are handed
// over.
Status visit_blocks(RecordReader& reader, std::string_view name, std::size_t record_size,
                    std::uint64_t records,
                    const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  while (records > 0) {
    std::span<const std::uint8_t> block;
    Status read = reader.next_block(&block);
    if (!read.ok()) return failure("read the file " + std::string(name), read);
    if (block.empty()) return Status::success();
    block = block.first(std::min<std::uint64_t>(block.size() / record_size, records) * record_size);
    records -= block.size() / record_size;
    if (visit(block) == ScanStep::kStop) return Status::success();
  }
  return Status::success();
}

Status scan_blocks(std::string_view name, std::size_t record_size,
                   const std::function<ScanStep(std::span<const std::uint8_t>)>& visit,
                   bool* opened, std::unique_ptr<KeptRecords>* kept = nullptr) {
  assert(record_size > 0);
  *opened = false;
  if (!is_safe_name(name)) return refused(name);
  std::unique_ptr<ReadFile> file;
  // Past a network client's copy of the file, which may end before another computer's last
  // appends: what a scan finds decides (an address taken, the records a check counts).
  Status open = disk().open_read_uncached(name, &file);
  // A scan takes no lock, so nothing else opens its file again for it: before anything is
  // read, a stale name is looked up afresh once.
  if (open.is_stale()) {
    disk().refresh_names();
    open = disk().open_read_uncached(name, &file);
  }
  if (open.is_not_found()) return open;
  if (!open.ok()) return failure("open the file " + std::string(name), open);
  *opened = true;
  RecordReader reader(*file, record_size);
  Status scanned = visit_blocks(reader, name, record_size, UINT64_MAX, visit);
  if (kept != nullptr) *kept = std::make_unique<KeptRecords>(std::move(file), name, record_size);
  return scanned;
}

}  // namespace

Status scan_record_blocks(std::string_view name, std::size_t record_size,
                          const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  bool opened = false;
  return scan_blocks(name, record_size, visit, &opened);
}

bool read_record_blocks(std::string_view name, std::size_t record_size,
                        const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  return read_record_blocks(name, record_size, visit, nullptr);
}

bool read_record_blocks(std::string_view name, std::size_t record_size,
                        const std::function<ScanStep(std::span<const std::uint8_t>)>& visit,
                        std::unique_ptr<KeptRecords>* kept) {
  bool opened = false;
  (void)scan_blocks(name, record_size, visit, &opened, kept);
  return opened;
}

KeptRecords::KeptRecords(std::unique_ptr<ReadFile> file, std::string_view name,
                         std::size_t record_size)
    : file_(std::move(file)), name_(name), record_size_(record_size) {}

KeptRecords::~KeptRecords() = default;

Status KeptRecords::read_again(
    std::uint64_t records, const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  if (Status rewound = file_->rewind(); !rewound.ok())
    return failure("read the file " + name_ + " again", rewound);
  RecordReader reader(*file_, record_size_);
  return visit_blocks(reader, name_, record_size_, records, visit);
}

bool read_records(std::string_view name, std::size_t record_size,
                  const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  return read_record_blocks(name, record_size, [&](std::span<const std::uint8_t> records) {
    for (std::size_t at = 0; at < records.size(); at += record_size)
      if (visit(records.subspan(at, record_size)) == ScanStep::kStop) return ScanStep::kStop;
    return ScanStep::kContinue;
  });
}

Status append_record(std::string_view name, std::span<const std::uint8_t> record) {
  return append_records(name, record, record.size());
}

Status append_records(std::string_view name, std::span<const std::uint8_t> records,
                      std::size_t record_size) {
  assert(record_size > 0 && !records.empty() && records.size() % record_size == 0);
  if (!is_safe_name(name)) return refused(name);
  return with_dir_lock({name},
                       [&] { return append_locked(std::string(name), records, record_size); });
}

Status rewrite_records(std::string_view name, std::string_view temp_name, std::size_t record_size,
                       const std::function<bool(std::span<const std::uint8_t>)>& keep) {
  assert(record_size > 0 && name != temp_name);
  if (!is_safe_name(name)) return refused(name);
  if (!is_safe_name(temp_name)) return refused(temp_name);
  return with_dir_lock({name, temp_name}, [&] {
    return rewrite_locked(std::string(name), std::string(temp_name), record_size, keep);
  });
}

Status write_whole_file(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (!is_safe_name(name)) return refused(name);
  const std::string path(name);
  return with_dir_lock({name}, [&] {
    std::unique_ptr<WriteFile> out;
    Status opened = disk().open_write(path, &out);
    if (!opened.ok()) return discard_temp(path, failure("create the file " + path, opened));
    Status done = out->write(bytes);
    if (!done.ok()) done = failure("write the file " + path, done);
    if (done.ok() && !(done = out->sync()).ok()) done = failure("flush the file " + path, done);
    if (!done.ok()) return discard_temp(path, done);
    Status closed = out->close();
    if (!closed.ok()) note_failed_close(path, closed);
    (void)disk().sync_dir();  // as after a rewrite: only less sure to survive a power cut
    return done;
  });
}

// Under the lock, so that an append in flight finishes before the file goes, not after.
Status remove_file(std::string_view name) {
  if (!is_safe_name(name)) return Status::success();  // it names no file, so none is there
  return with_dir_lock({name}, [&] {
    Status removed = disk().remove(name);
    if (removed.ok() || removed.is_not_found()) return Status::success();
    return failure("remove the file " + std::string(name), removed);
  });
}

}  // namespace files
