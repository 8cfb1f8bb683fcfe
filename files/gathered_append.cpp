#include "files/gathered_append.h"

#include <algorithm>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "files/dir_lock.h"
#include "files/record_file.h"

namespace files {
namespace {

// At most this many records go in one write: a bound on its buffer, far above what gathers
// while one flush is waited for.
constexpr std::size_t kMostGathered = 256;

struct Waiting {
  std::string_view name;
  std::span<const std::uint8_t> record;
  const LockSet& ranges;
  KindCheck of_kind;
  const AppendCheck& check;
  Status outcome = Status::success();
  bool done = false;
};

// The appends to one file; it goes with the last thread in it.
struct Group {
  std::deque<Waiting*> waiting;  // left to the next writer, in the order they came
  bool writing = false;          // a thread is writing records taken from `waiting`
  int threads = 0;               // appending, whether waiting, writing or just told
  std::condition_variable written;
};

std::mutex g_mutex;
std::map<std::string, Group> g_groups;  // under g_mutex

// The records next in line that the writer's ranges cover, of one size, and who left them.
void take_waiting(Group& group, const Waiting& writer, std::vector<Waiting*>* batch) {
  const std::size_t record_size = writer.record.size();
  for (auto next = group.waiting.begin();
       next != group.waiting.end() && batch->size() < kMostGathered;) {
    if ((*next)->record.size() == record_size && writer.ranges.covers((*next)->ranges)) {
      batch->push_back(*next);
      next = group.waiting.erase(next);
    } else {
      ++next;
    }
  }
}

// The checks of each record, in order, each kind's once, and the records that pass back to
// back.
std::vector<std::uint8_t> checked_records(const std::vector<Waiting*>& batch) {
  std::vector<std::pair<std::string_view, Status>> kinds;  // asked in this write
  std::vector<std::uint8_t> bytes;
  for (Waiting* w : batch) {
    auto asked = std::find_if(kinds.begin(), kinds.end(),
                              [&](const auto& kind) { return kind.first == w->of_kind.kind; });
    if (asked == kinds.end())
      asked = kinds.emplace(kinds.end(), w->of_kind.kind, w->of_kind.check());
    w->outcome = asked->second.ok() ? w->check(bytes.size()) : asked->second;
    if (w->outcome.ok()) bytes.insert(bytes.end(), w->record.begin(), w->record.end());
  }
  return bytes;
}

// One write of whatever waits, by the calling thread, with g_mutex held on entry and on return
// (not while it waits for the folder's lock or the disk).
void write_waiting(Group& group, Waiting& mine, std::unique_lock<std::mutex>& held) {
  group.writing = true;
  held.unlock();
  std::vector<Waiting*> batch;
  Status written = with_dir_lock(mine.ranges, [&] {
    // Taken once, under the lock, so that what came meanwhile goes too; the work may run
    // again after a stale file, and then writes the same records.
    if (batch.empty()) {
      std::lock_guard<std::mutex> taking(g_mutex);
      take_waiting(group, mine, &batch);
    }
    const std::vector<std::uint8_t> bytes = checked_records(batch);
    if (bytes.empty()) return Status::success();
    return append_records(mine.name, bytes, mine.record.size());
  });
  held.lock();
  if (batch.empty()) {
    // The lock was not had, so nothing was taken: only this thread's record is told, and
    // the others wait for another writer.
    std::erase(group.waiting, &mine);
    batch.push_back(&mine);
    mine.outcome = Status::success();
  }
  for (Waiting* told : batch) {
    if (told->outcome.ok()) told->outcome = written;
    told->done = true;
  }
  group.writing = false;
  group.written.notify_all();
}

}  // namespace

Status append_gathered(const GatheredAppend& append, std::span<const std::uint8_t> record) {
  assert(!record.empty());
  const std::string key(append.name);
  Waiting mine{append.name, record, append.ranges, append.of_kind, append.check};
  std::unique_lock<std::mutex> held(g_mutex);
  Group& group = g_groups[key];
  ++group.threads;
  group.waiting.push_back(&mine);
  while (!mine.done) {
    if (group.writing)
      group.written.wait(held);
    else
      write_waiting(group, mine, held);
  }
  if (--group.threads == 0) g_groups.erase(key);
  return mine.outcome;
}

std::size_t gathered_waiting(std::string_view name) {
  std::lock_guard<std::mutex> held(g_mutex);
  const auto group = g_groups.find(std::string(name));
  return group == g_groups.end() ? 0 : group->second.waiting.size();
}

}  // namespace files
