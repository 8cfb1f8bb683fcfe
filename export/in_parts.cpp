#include "export/in_parts.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "export/out_buffer.h"
#include "export/repeated_records.h"

namespace exporting {
namespace {

using base::Status;

constexpr std::size_t kRecord = rules::Message::kImageSize;
// A part is what one thread reads and formats at a time: 200 KB of records and their
// messages stay in the processor's cache, and 10^7 records make 20000 parts, whose turns cost
// little.
constexpr std::uint64_t kPartRecords = 512;

// What the threads wait on: a count that a thread moves on when its step is done (with a
// compare and exchange, so that a stop, which sets it to kStopped, stays).
using Stage = std::atomic<std::uint64_t>;
constexpr std::uint64_t kStopped = ~std::uint64_t{0};
constexpr std::uint64_t kNone = kStopped - 1;  // no part

// Waits until `stage` is `wanted`; false when the export stopped instead.
bool wait_for(const Stage& stage, std::uint64_t wanted) {
  for (;;) {
    const std::uint64_t now = stage.load(std::memory_order_acquire);
    if (now == wanted) return true;
    if (now == kStopped) return false;
    stage.wait(now, std::memory_order_acquire);
  }
}

// Moves `stage` from `from` to `to`, unless the export stopped; wakes whoever waits on it.
void move_on(Stage& stage, std::uint64_t from, std::uint64_t to) {
  stage.compare_exchange_strong(from, to, std::memory_order_acq_rel);
  stage.notify_all();
}

// One part's messages, formatted and waiting for their turn to be written. Part p takes slot
// p % slots, once the part before it in that slot is written. Its stage is 2p while it waits
// for part p to be formatted into it, 2p + 1 while it holds it for the writer.
struct Slot {
  Stage stage = 0;
  OutBuffer text;
  std::vector<MessageEnd> ends;
  std::string notes;
  std::uint64_t skipped = 0;
};

// What one thread keeps from part to part.
struct Worker {
  explicit Worker(const MailboxContext& context) : writer(context) {}
  MessageWriter writer;
  std::uint64_t part = 0;  // the part it holds
  Stage counted = kNone;   // the part whose copies were counted last, for it to format
  std::vector<std::uint8_t> records;
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint32_t> copies;
  std::vector<std::uint32_t> counted_places;  // whose copies are counted in turn
  std::vector<std::uint64_t> maybe;           // hashes the first look found may repeat
};

class PartsExport {
 public:
  PartsExport(folder::MailboxParts& parts, const MailboxExport& job, unsigned threads)
      : parts_(parts),
        job_(job),
        records_(parts.records()),
        count_((records_ + kPartRecords - 1) / kPartRecords),
        threads_(static_cast<unsigned>(std::clamp<std::uint64_t>(count_, 1, threads))),
        repeated_(records_),
        slots_(threads_ + 2),
        hashed_(threads_) {
    for (unsigned i = 0; i < threads_; ++i) workers_.emplace_back(job.context);
    for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].stage = 2 * i;
  }

  Status run(ExportCounts* counts) {
    on_threads(&PartsExport::look);
    for (const Worker& worker : workers_)
      for (const std::uint64_t hash : worker.maybe) repeated_.keep(hash);
    next_part_ = 0;
    if (!stopped_) {
      std::vector<std::jthread> formatting = start(&PartsExport::format);
      write_in_order(counts);
    }
    return failed_;
  }

 private:
  // Runs `work` on every worker, each on a thread of its own, until all are done.
  void on_threads(void (PartsExport::*work)(Worker&)) { (void)start(work); }
  // The same, the threads left running. Workers take parts as they go, so fewer threads than
  // asked for do the same work; none at all is a failure.
  std::vector<std::jthread> start(void (PartsExport::*work)(Worker&)) {
    std::vector<std::jthread> threads;
    try {
      for (Worker& worker : workers_)
        threads.emplace_back([this, work, &worker] { (this->*work)(worker); });
    } catch (const std::system_error& e) {
      if (threads.empty())
        stop(Status::error(std::string("no thread could be started: ") + e.what()));
    }
    return threads;
  }

  // The next part nobody has taken, and reads it into the worker's records; false when none
  // is left or the export stopped.
  bool take_part(Worker& worker, std::uint64_t* part) {
    *part = next_part_.fetch_add(1);
    if (*part >= count_ || stopped_) return false;
    const std::uint64_t first = *part * kPartRecords;
    worker.records.resize(std::min(kPartRecords, records_ - first) * kRecord);
    if (Status read = parts_.read(first, worker.records); !read.ok()) {
      stop(read);
      return false;
    }
    return true;
  }

  RecordImage image(const Worker& worker, std::size_t i) const {
    return std::span(worker.records).subspan(i * kRecord).first<kRecord>();
  }

  // The first look at every part: the hashes that may repeat, by whichever worker met them.
  void look(Worker& worker) {
    for (std::uint64_t part = 0; take_part(worker, &part);) {
      hash_all(worker, [&](std::uint64_t hash) { repeated_.expect(hash); });
      for (const std::uint64_t hash : worker.hashes)
        if (repeated_.mark(hash)) worker.maybe.push_back(hash);
    }
  }

  // The way through: each part's copies counted in turn, then its messages formatted.
  void format(Worker& worker) {
    for (std::uint64_t part = 0; take_part(worker, &part);) {
      hash_all(worker, [&](std::uint64_t hash) { repeated_.expect_copy(hash); });
      worker.copies.assign(worker.hashes.size(), 0);
      worker.counted_places.clear();
      for (std::size_t i = 0; i < worker.hashes.size(); ++i)
        if (repeated_.counted(worker.hashes[i])) worker.counted_places.push_back(i);
      worker.part = part;
      hashed_[part % hashed_.size()] = &worker;
      count_what_is_hashed();
      if (!wait_for(worker.counted, part)) return;
      Slot& slot = slots_[part % slots_.size()];
      if (!wait_for(slot.stage, 2 * part)) return;
      format_part(worker, part, slot);
      move_on(slot.stage, 2 * part, 2 * part + 1);
    }
  }

  template <typename Prefetch>
  void hash_all(Worker& worker, Prefetch expect) {
    worker.hashes.resize(worker.records.size() / kRecord);
    for (std::size_t i = 0; i < worker.hashes.size(); ++i) {
      worker.hashes[i] = record_hash(image(worker, i));
      expect(worker.hashes[i]);
    }
  }

  // The copies of the records that may repeat are counted part after part, in file order, by
  // whichever thread finds the part whose turn it is hashed, not by the part's own, which may
  // be asleep: on a busy machine a thread woken waits for a processor, and every part would
  // wait for that in turn. One thread counts at a time; one that finds the counting taken
  // leaves its part to the thread counting, which looks again once it has let go.
  void count_what_is_hashed() {
    for (;;) {
      if (counting_.exchange(true)) return;
      for (std::uint64_t turn = turn_; turn != kStopped; turn = turn_) {
        Worker* worker = hashed_[turn % hashed_.size()].exchange(nullptr);
        if (worker == nullptr) break;
        count_copies(*worker);
        turn_.compare_exchange_strong(turn, turn + 1);
        if (const std::uint64_t before = worker->counted; before != kStopped)
          move_on(worker->counted, before, worker->part);
      }
      counting_ = false;
      const std::uint64_t turn = turn_;
      if (turn == kStopped || hashed_[turn % hashed_.size()] == nullptr) return;
    }
  }

  // Every part before the worker's has counted its copies.
  void count_copies(Worker& worker) {
    for (const std::uint32_t i : worker.counted_places)
      worker.copies[i] = repeated_.copy_of(worker.hashes[i]);
  }

  void format_part(Worker& worker, std::uint64_t part, Slot& slot) {
    for (std::size_t i = 0; i < worker.hashes.size(); ++i) {
      const MessageId id{worker.hashes[i], worker.copies[i]};
      if (!job_.present->empty() && job_.present->contains(id)) {
        ++slot.skipped;
        continue;
      }
      const auto date = worker.writer.append(slot.text, image(worker, i), id);
      if (!date) slot.notes += unreadable_date_note(job_.mailbox, part * kPartRecords + i + 1);
      slot.ends.push_back({slot.text.size(), date.value_or(job_.modified)});
    }
  }

  // In this thread: every part's messages in file order, as soon as each is formatted.
  void write_in_order(ExportCounts* counts) {
    for (std::uint64_t part = 0; part < count_; ++part) {
      Slot& slot = slots_[part % slots_.size()];
      if (!wait_for(slot.stage, 2 * part + 1)) return;
      std::fputs(slot.notes.c_str(), stderr);
      if (!slot.ends.empty()) {
        if (Status wrote = job_.out->write(slot.text.view(), slot.ends); !wrote.ok()) {
          stop(wrote);
          return;
        }
      }
      counts->added += slot.ends.size();
      counts->skipped += slot.skipped;
      slot.text.clear();
      slot.ends.clear();
      slot.notes.clear();
      slot.skipped = 0;
      move_on(slot.stage, 2 * part + 1, 2 * (part + slots_.size()));
    }
  }

  // The first failure stops every thread; later ones follow from it and are not told.
  void stop(const Status& why) {
    {
      const std::lock_guard hold(failure_);
      if (stopped_) return;
      failed_ = why;
      stopped_ = true;
    }
    turn_ = kStopped;
    for (Worker& worker : workers_) {
      worker.counted = kStopped;
      worker.counted.notify_all();
    }
    for (Slot& slot : slots_) {
      slot.stage = kStopped;
      slot.stage.notify_all();
    }
  }

  folder::MailboxParts& parts_;
  const MailboxExport& job_;
  const std::uint64_t records_;
  const std::uint64_t count_;  // of parts
  const unsigned threads_;
  RepeatedRecords repeated_;
  std::deque<Worker> workers_;  // in place: a thread holds each
  std::vector<Slot> slots_;
  std::atomic<std::uint64_t> next_part_ = 0;
  // The parts hashed and not yet counted, part p at p % threads: at most one a thread, and
  // every part between the turn and the last taken is held by one.
  std::vector<std::atomic<Worker*>> hashed_;
  std::atomic<bool> counting_ = false;
  std::atomic<std::uint64_t> turn_ = 0;  // the part whose copies are counted next

  std::mutex failure_;  // guards failed_ until stopped_ is set
  std::atomic<bool> stopped_ = false;
  Status failed_ = Status::success();
};

}  // namespace

unsigned export_threads() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

Status export_in_parts(folder::MailboxParts& parts, const MailboxExport& job, unsigned threads,
                       ExportCounts* counts) {
  return PartsExport(parts, job, std::max(threads, 1u)).run(counts);
}

}  // namespace exporting
