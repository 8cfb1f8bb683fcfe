#pragma once
// The records of a mailbox seen so far, by a 64-bit hash of their bytes: which copy of its
// kind each record is, for its Message-ID. Open addressing in one array, so that looking a
// record up costs one cache line, fetched ahead while the record is formatted.

#include <cstdint>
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
    if (2 * (used_ + 1) > slots_.size()) grow();  // more records than announced
    Slot& slot = slots_[find(hash)];
    if (slot.count == 0) {
      slot.hash = hash;
      ++used_;
    }
    return slot.count++;
  }

 private:
  struct Slot {
    std::uint64_t hash;
    std::uint32_t count;  // 0: the slot is free
  };

  static std::size_t size_for(std::size_t records) {
    std::size_t size = 64;
    while (size < 2 * records) size *= 2;
    return size;
  }
  std::size_t mask() const { return slots_.size() - 1; }

  std::size_t find(std::uint64_t hash) const {
    std::size_t at = hash & mask();
    while (slots_[at].count != 0 && slots_[at].hash != hash) at = (at + 1) & mask();
    return at;
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.count != 0) slots_[find(s.hash)] = s;
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace exporting
