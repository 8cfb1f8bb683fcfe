#pragma once
// The records of a mailbox seen so far, by the 64-bit hash of their bytes, in little memory for
// an export that reads the mailbox twice: a first look at every record marks the hashes that
// may come more than once, and only those are counted on the way through. Whatever the
// mailbox's length, it takes 14 bits a record and 12 bytes for each hash that may repeat,
// where SeenRecords takes 8 to 16 bytes a record; the copies it tells are the same.
//
// The first look may be taken by several threads at once, in any order, with mark() and then
// keep() of what it answered true for; the way through is in file order.

#include <cstdint>
#include <vector>

namespace exporting {

class RepeatedRecords {
 public:
  // `records`: how many records the first look will see.
  explicit RepeatedRecords(std::uint64_t records);

  // The first look, at every record: starts fetching the filter's block for `hash`, then
  // takes it in.
  // For writing: the look always may.
  void expect(std::uint64_t hash) const { __builtin_prefetch(&filter_[word_of(hash)], 1); }
  void look(std::uint64_t hash) {
    if (mark(hash)) keep(hash);
  }
  // The look of one record, from any thread: true when the hash may have come before, in
  // whatever order the threads met the records (one met a second time always is).
  bool mark(std::uint64_t hash);
  // Counts the hash on the way through; after every look, in one thread.
  void keep(std::uint64_t hash);

  // The way through, in the same order: starts fetching the slot of `hash`; how many records
  // with this hash came before, counting this one.
  void expect_copy(std::uint64_t hash) const {
    __builtin_prefetch(&hashes_[hash & (hashes_.size() - 1)]);
  }
  std::uint32_t copy_of(std::uint64_t hash);
  // Whether copy_of(hash) must be asked in file order: the hash may repeat. Any thread.
  bool counted(std::uint64_t hash) const { return hash == 0 || hashes_[find(hash)] == hash; }

 private:
  // The filter is a Bloom filter of 64-bit words, one word a hash and four bits in it, so that
  // a hash costs one fetch: a hash met a second time finds all its bits set, and so does a new
  // hash now and then (about 1% of them at 14 bits a record).
  std::size_t word_of(std::uint64_t hash) const {
    return static_cast<std::size_t>(((hash >> 32) * filter_.size()) >> 32);
  }
  // The hashes that may repeat, with how many records of each the way through has met, in an
  // open-addressing table that grows as it fills (0 marks a free slot: the hash 0 is counted
  // on its own).
  std::size_t find(std::uint64_t hash) const;
  void grow();

  std::vector<std::uint64_t> filter_;
  std::vector<std::uint64_t> hashes_;
  std::vector<std::uint32_t> counts_;
  std::size_t used_ = 0;
  std::uint32_t zero_seen_ = 0;
};

}  // namespace exporting
