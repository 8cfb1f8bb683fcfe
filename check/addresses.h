#pragma once
// The addresses of the account file, in record order, each folded once and kept once in one
// arena: a byte of its length and kind, the folded address (the name of its sent file), and the
// address as written only where its letter case differs. About 30 bytes an account, where a
// std::string and its node in a map or set took several hundred.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace checking {

struct Address {
  std::string_view written;  // as the record holds it
  std::string_view folded;   // its letters small: the name of its sent file
  bool names_mailboxes;      // its sent file and its inbox can be files of the folder
};

class Addresses {
 public:
  // The longest address a record holds: its field is 30 bytes, the last one a terminator.
  static constexpr std::size_t kLongest = 29;

  // Room for `accounts` addresses, taken from the memory only as they come.
  void reserve(std::uint64_t accounts);
  // The address in an account record's address field (up to its terminator, at most kLongest
  // bytes).
  void add(std::span<const std::uint8_t> field);

  std::uint64_t size() const { return starts_.size(); }
  // The address of the account at `index`, counted from 0 (its record is index + 1).
  Address operator[](std::uint64_t index) const;

 private:
  std::vector<char> arena_;
  std::vector<std::uint64_t> starts_;  // where each account's length byte stands in the arena
};

// The inbox of an address whose sent file is `folded`: "s" and that name, in `room`.
std::string_view inbox_of(std::string_view folded, char (&room)[Addresses::kLongest + 2]);

}  // namespace checking
