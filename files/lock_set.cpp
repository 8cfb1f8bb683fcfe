/*
 * Turns file names into sets of lock ranges, and the sets into byte stretches to lock. Each name
 * becomes one bit through lock_range, and set operations work on those bits alone, so names
 * sharing a range cannot be told apart. spans() reads the finished set.
 */
#include "files/lock_set.h"

namespace files {
namespace {

constexpr std::size_t kTail = kNameRanges + 1;

// 64-bit FNV-1a: small, and the same on every machine and in every build.
std::uint64_t name_hash(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : name) {
    // Through unsigned char, a byte above 127 hashes alike whether plain char is signed or not.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::size_t lock_range(std::string_view name) {
  if (name == kOwnRangeFile) return 0;
  return 1 + static_cast<std::size_t>(name_hash(name) % kNameRanges);
}

LockSet::LockSet(std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) add(name);
}

LockSet LockSet::whole() {
  LockSet all;
  all.bits_.set();
  return all;
}

LockSet& LockSet::add(std::string_view name) {
  bits_.set(lock_range(name));
  return *this;
}

LockSet& LockSet::operator|=(const LockSet& other) {
  bits_ |= other.bits_;
  return *this;
}

LockSet LockSet::without(const LockSet& held) const {
  LockSet rest;
  rest.bits_ = bits_ & ~held.bits_;
  return rest;
}

LockSet LockSet::from(std::size_t first) const {
  LockSet part = *this;
  // The size bound matters because end() of the whole set is one past the last bit, where reset
  // would throw.
  for (std::size_t r = 0; r < first && r < part.bits_.size(); ++r) part.bits_.reset(r);
  return part;
}

LockSet LockSet::before(std::size_t first) const { return without(from(first)); }

std::size_t LockSet::end() const {
  for (std::size_t r = bits_.size(); r > 0; --r)
    if (bits_.test(r - 1)) return r;
  return 0;
}

std::vector<LockSpan> LockSet::spans() const {
  std::vector<LockSpan> out;
  for (std::size_t r = 0; r < bits_.size(); ++r) {
    if (!bits_.test(r)) continue;
    std::size_t last = r;
    while (last + 1 < bits_.size() && bits_.test(last + 1)) ++last;
    // Ranges 5 and 6 give {5, 2}; a run reaching kTail gets length 0, open-ended.
    out.push_back({r, last == kTail ? 0 : last - r + 1});
    r = last;
  }
  return out;
}

}  // namespace files
