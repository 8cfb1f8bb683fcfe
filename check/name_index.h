#pragma once
// An index of names kept elsewhere (in an arena, in a listing), for the check's questions over
// every account: is this name there, and which one is it. Open addressing in one table sized
// once for all the names it will hold, so it never grows or rehashes; a slot holds the name's
// number and a part of its hash, never the name, so that a name is compared only when that part
// matches. 8 bytes a slot, at most 3/4 of the slots used, in huge pages where the system has them.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/table_memory.h"

namespace checking {

// A hash of a short name, such as an address (at most 29 bytes), a word at a time.
inline std::uint64_t name_hash(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9e3779b97f4a7c15ull;
  std::uint64_t h = name.size() * kMultiplier;
  const char* p = name.data();
  std::size_t left = name.size();
  for (; left >= 8; left -= 8, p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    h = (h ^ word) * kMultiplier;
    h ^= h >> 32;
  }
  if (left > 0) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, left);
    h = (h ^ word) * kMultiplier;
  }
  h ^= h >> 29;
  h *= 0xbf58476d1ce4e5b9ull;
  return h ^ (h >> 32);
}

class NameIndex {
 public:
  // Numbers run from 1 to the count of names; 0 is none.
  using Number = std::uint32_t;
  static constexpr std::uint64_t kMostNames = 0xffffffffu;

  // Room for `names` names (at most kMostNames).
  explicit NameIndex(std::uint64_t names) {
    std::uint64_t size = 16;
    while (size / 4 * 3 < names) size *= 2;
    memory_ = base::TableMemory(size * sizeof(Slot));
    slots_ = static_cast<Slot*>(memory_.data());
    mask_ = size - 1;
  }

  // The number of the name equal to `name`, or 0. `name_of(number)` gives a number's name.
  template <typename NameOf>
  Number find(std::string_view name, NameOf&& name_of) const {
    return find(name, name_hash(name), name_of);
  }
  // The same, its hash (name_hash) known already.
  template <typename NameOf>
  Number find(std::string_view name, std::uint64_t hash, NameOf&& name_of) const {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::uint64_t at = hash & mask_;; at = (at + 1) & mask_) {
      const Slot& slot = slots_[at];
      if (slot.number == 0) return 0;
      if (slot.tag == tag && name_of(slot.number) == name) return slot.number;
    }
  }

  // Adds `number` under `name` (of hash `hash`) unless an equal name is there already: 0 when
  // added, else the number of the one there.
  template <typename NameOf>
  Number insert(std::string_view name, std::uint64_t hash, Number number, NameOf&& name_of) {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::uint64_t at = hash & mask_;; at = (at + 1) & mask_) {
      Slot& slot = slots_[at];
      if (slot.number == 0) {
        slot = {number, tag};
        return 0;
      }
      if (slot.tag == tag && name_of(slot.number) == name) return slot.number;
    }
  }

  // Asks the processor for the slot of a name of hash `hash` to be fetched from memory ahead
  // of its use: over a table far larger than the caches, a loop that looks up name after name
  // waits on one fetch at a time otherwise.
  void prefetch(std::uint64_t hash) const { __builtin_prefetch(&slots_[hash & mask_]); }

 private:
  struct Slot {
    Number number = 0;
    std::uint32_t tag = 0;
  };
  base::TableMemory memory_;
  Slot* slots_ = nullptr;  // in memory_, zeros: every slot empty
  std::uint64_t mask_ = 0;
};

}  // namespace checking
