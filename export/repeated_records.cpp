#include "export/repeated_records.h"

#include <atomic>

namespace exporting {
namespace {

constexpr int kBitsPerRecord = 14;
constexpr std::size_t kFirstSlots = 1024;

}  // namespace

RepeatedRecords::RepeatedRecords(std::uint64_t records)
    : filter_(records * kBitsPerRecord / 64 + 1), hashes_(kFirstSlots), counts_(kFirstSlots) {}

bool RepeatedRecords::mark(std::uint64_t hash) {
  if (hash == 0) return false;  // counted apart
  // Four 6-bit places in the word from a remix of the hash, so that they do not follow the
  // bits that chose the word.
  const std::uint64_t places = hash * 0x9e3779b97f4a7c15u;
  std::uint64_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= std::uint64_t{1} << (places >> (6 * i) & 63);
  // All four bits at once: of two threads meeting one hash, one finds the other's bits.
  const std::uint64_t before =
      std::atomic_ref(filter_[word_of(hash)]).fetch_or(bits, std::memory_order_relaxed);
  return (before & bits) == bits;
}

std::uint32_t RepeatedRecords::copy_of(std::uint64_t hash) {
  if (hash == 0) return zero_seen_++;
  const std::size_t at = find(hash);
  return hashes_[at] == hash ? counts_[at]++ : 0;
}

void RepeatedRecords::keep(std::uint64_t hash) {
  const std::size_t at = find(hash);
  if (hashes_[at] == hash) return;
  hashes_[at] = hash;
  if (++used_ * 2 > hashes_.size()) grow();
}

std::size_t RepeatedRecords::find(std::uint64_t hash) const {
  const std::size_t mask = hashes_.size() - 1;
  std::size_t at = hash & mask;
  while (hashes_[at] != 0 && hashes_[at] != hash) at = (at + 1) & mask;
  return at;
}

// Only while the first look goes on, so no count is lost.
void RepeatedRecords::grow() {
  std::vector<std::uint64_t> old(hashes_.size() * 2, 0);
  old.swap(hashes_);
  counts_.assign(hashes_.size(), 0);
  for (const std::uint64_t hash : old)
    if (hash != 0) hashes_[find(hash)] = hash;
}

}  // namespace exporting
