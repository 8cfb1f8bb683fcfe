#include "export/pipeline.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "export/seen_records.h"

namespace exporting {
namespace {

using base::Status;

constexpr std::size_t kRecord = mail::msg::kImageSize;
// About 200 KB of records: reads and writes large enough to cost little, and each thread's
// buffers small enough to stay in its cache (and few pages to fault in).
constexpr std::size_t kBatchRecords = 512;

// Hands one step to the batches in file order, one at a time. Once stopped, every wait fails.
// A step takes microseconds, so a waiter first spins, then yields, and only then sleeps: a
// sleeping thread takes longer to wake than the step it waited for.
class Turns {
 public:
  bool wait(std::uint64_t batch) {
    for (int tries = 0;; ++tries) {
      const std::uint64_t now = next_.load(std::memory_order_acquire);
      if (now & kStopped) return false;
      if (now == batch) return true;
      if (tries < 1000)
        __builtin_ia32_pause();
      else if (tries < 2000)
        std::this_thread::yield();
      else
        next_.wait(now, std::memory_order_acquire);
    }
  }
  void pass() {
    next_.fetch_add(1, std::memory_order_release);
    next_.notify_all();
  }
  void stop() {
    next_.fetch_or(kStopped, std::memory_order_release);
    next_.notify_all();
  }

 private:
  static constexpr std::uint64_t kStopped = std::uint64_t{1} << 63;
  std::atomic<std::uint64_t> next_{0};
};

// One batch on its way through: its records, their ids, its messages.
struct Batch {
  std::vector<std::uint8_t> images;
  std::vector<MessageId> ids;
  OutBuffer out;
  std::vector<std::size_t> ends;       // where each message ends in `out`
  std::vector<std::uint64_t> undated;  // the records, counted from 1, with no readable date
};

class Pipeline {
 public:
  explicit Pipeline(const ExportJob& job)
      : job_(job),
        batches_((job.records + kBatchRecords - 1) / kBatchRecords),
        seen_(job.records) {}

  Status run() {
    const unsigned workers = static_cast<unsigned>(
        std::clamp<std::uint64_t>(job_.threads, 1, std::max<std::uint64_t>(batches_, 1)));
    {
      std::vector<std::jthread> helpers;
      for (unsigned w = 1; w < workers; ++w)
        helpers.emplace_back([this, w, workers] { work(w, workers); });
      work(0, workers);
    }
    if (!failure_.ok()) return failure_;
    return job_.out->finish();
  }

 private:
  // Batches worker, worker + workers, ... each through every step.
  void work(unsigned worker, unsigned workers) {
    MessageWriter writer(job_.context);
    Batch batch;
    for (std::uint64_t b = worker; b < batches_; b += workers) {
      const std::size_t count = static_cast<std::size_t>(
          std::min<std::uint64_t>(kBatchRecords, job_.records - b * kBatchRecords));
      if (!reading_.wait(b)) return;
      Status read = read_records(batch, count);
      reading_.pass();
      if (!read.ok()) return fail(read);

      batch.ids.resize(count);
      for (std::size_t i = 0; i < count; ++i) batch.ids[i].hash = record_hash(image(batch, i));
      if (!numbering_.wait(b)) return;
      number(batch);
      numbering_.pass();

      format(writer, batch, b * kBatchRecords);
      if (!writing_.wait(b)) return;
      for (const std::uint64_t record : batch.undated)
        std::fprintf(stderr, "zjmail: export: %s record %llu: the date cannot be read; no Date:\n",
                     job_.name.c_str(), static_cast<unsigned long long>(record));
      Status written = job_.out->write(batch.out.view(), batch.ends);
      writing_.pass();
      if (!written.ok()) return fail(written);
    }
  }

  static RecordImage image(const Batch& batch, std::size_t i) {
    return std::span<const std::uint8_t>(batch.images).subspan(i * kRecord).first<kRecord>();
  }

  Status read_records(Batch& batch, std::size_t count) {
    batch.images.resize(count * kRecord);
    std::size_t have = 0;
    while (have < batch.images.size()) {
      std::size_t got = 0;
      Status read = job_.file->read(std::span(batch.images).subspan(have), &got);
      if (!read.ok())
        return Status::error("could not read the mailbox " + job_.name + ": " + read.message());
      if (got == 0)
        return Status::error("the mailbox " + job_.name + " ended sooner than it was long");
      have += got;
    }
    return Status::success();
  }

  // Which copy each record is; the table's slots are fetched a few records ahead.
  void number(Batch& batch) {
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < std::min(kAhead, batch.ids.size()); ++i)
      seen_.expect(batch.ids[i].hash);
    for (std::size_t i = 0; i < batch.ids.size(); ++i) {
      if (i + kAhead < batch.ids.size()) seen_.expect(batch.ids[i + kAhead].hash);
      batch.ids[i].copy = seen_.copy_of(batch.ids[i].hash);
    }
  }

  static void format(MessageWriter& writer, Batch& batch, std::uint64_t first) {
    batch.out.clear();
    batch.out.reserve(batch.ids.size() * kRecord * 5 / 4);  // about what the messages take
    batch.ends.clear();
    batch.undated.clear();
    for (std::size_t i = 0; i < batch.ids.size(); ++i) {
      if (!writer.append(batch.out, image(batch, i), batch.ids[i]))
        batch.undated.push_back(first + i + 1);
      batch.ends.push_back(batch.out.size());
    }
  }

  void fail(Status failure) {
    {
      std::lock_guard lock(failure_mutex_);
      if (failure_.ok()) failure_ = std::move(failure);
    }
    reading_.stop();
    numbering_.stop();
    writing_.stop();
  }

  const ExportJob& job_;
  const std::uint64_t batches_;
  Turns reading_, numbering_, writing_;
  SeenRecords seen_;
  std::mutex failure_mutex_;
  Status failure_ = Status::success();
};

}  // namespace

Status export_records(const ExportJob& job) { return Pipeline(job).run(); }

}  // namespace exporting
