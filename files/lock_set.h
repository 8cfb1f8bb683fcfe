#pragma once
// Which parts of the folder's lock a piece of work holds. The lock file (files/dir_lock.h) is
// locked by byte ranges of one byte each: range 0 is the account file's alone, ranges 1 to
// kNameRanges are shared out among every other file name by a stable hash of the name, so work
// on one mailbox waits only for work on the same mailbox (or one whose name hashes alike). The
// whole set reaches from byte 0 to the end of the file, past every range, as the lock of the
// whole folder always has: a program that locks the whole file excludes every range.
//
// The layout is what every program of a folder agrees on, a network file system's lock manager
// included: the hash and kNameRanges never change.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace files {

// The account file, whose range no other name shares: registrations and removals change it
// beside mailboxes, and a mailbox hashed onto its range would wait behind them.
inline constexpr char kOwnRangeFile[] = "zjmail.txt";
inline constexpr std::size_t kNameRanges = 4096;

// One stretch of the lock file to lock: `length` 0 reaches to the end of the file.
struct LockSpan {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  bool operator==(const LockSpan&) const = default;
};

class LockSet {
 public:
  LockSet() = default;
  LockSet(std::initializer_list<std::string_view> names);
  static LockSet whole();

  // Adds the range of the file `name`; names that share a range take it once.
  LockSet& add(std::string_view name);

  bool empty() const { return bits_.none(); }
  bool overlaps(const LockSet& other) const { return (bits_ & other.bits_).any(); }
  bool covers(const LockSet& other) const { return (other.bits_ & ~bits_).none(); }
  LockSet& operator|=(const LockSet& other);
  // What of this set `held` lacks.
  LockSet without(const LockSet& held) const;
  // The part of this set from range `first` on, and the part before it.
  LockSet from(std::size_t first) const;
  LockSet before(std::size_t first) const;
  // One past the highest range in the set, 0 for an empty set.
  std::size_t end() const;

  // The set as stretches of the lock file, in ascending order, neighbours joined.
  std::vector<LockSpan> spans() const;

  bool operator==(const LockSet&) const = default;

 private:
  // Bit kNameRanges + 1 stands for everything past the last range: the whole set alone has it.
  std::bitset<kNameRanges + 2> bits_;
};

// The range of a file's name: 0 for kOwnRangeFile, 1 to kNameRanges for every other name.
std::size_t lock_range(std::string_view name);

}  // namespace files
