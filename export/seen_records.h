#pragma once
// The records of a mailbox seen so far, by a 64-bit hash of their bytes: which copy of its
// kind each record is, for its Message-ID. The hashes sit in one open-addressing array of 8
// bytes a slot (a large mailbox's table is megabytes, each page of it a fault to fill); the
// few hashes seen more than once keep their count in a map beside it.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace exporting {

class SeenRecords {
 public:
  // `records`: about how many records there will be, so that the table is made once.
  explicit SeenRecords(std::size_t records) : slots_(size_for(records)) {}

  // Starts fetching the slot of `hash`.
  void expect(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask()]); }

  // How many records with this hash came before; counts this one.
  std::uint32_t copy_of(std::uint64_t hash) {
    if (hash == kFree) return zero_seen_++;
    std::uint64_t& slot = slots_[find(hash)];
    if (slot == kFree) {
      slot = hash;
      if (++used_ * 5 > slots_.size() * 4) grow();  // more records than announced
      return 0;
    }
    return ++more_[hash];
  }

 private:
  static constexpr std::uint64_t kFree = 0;  // the hash 0 is counted on its own

  static std::size_t size_for(std::size_t records) {
    std::size_t size = 64;
    while (size * 4 < records * 5) size *= 2;
    return size;
  }
  std::size_t mask() const { return slots_.size() - 1; }

  std::size_t find(std::uint64_t hash) const {
    std::size_t at = hash & mask();
    while (slots_[at] != kFree && slots_[at] != hash) at = (at + 1) & mask();
    return at;
  }

  void grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, kFree);
    old.swap(slots_);
    for (const std::uint64_t hash : old)
      if (hash != kFree) slots_[find(hash)] = hash;
  }

  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
  std::unordered_map<std::uint64_t, std::uint32_t> more_;  // copies after the first
  std::uint32_t zero_seen_ = 0;
};

}  // namespace exporting
