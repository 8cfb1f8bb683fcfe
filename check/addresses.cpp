/*
 * Packs account addresses into one byte arena and reads them back as views. add() writes a head
 * byte, the folded text and, where the case differs, the written text; operator[] finds both again
 * from the head byte. The views point into the arena, so a later add() that makes it grow leaves
 * them dangling.
 */
#include "check/addresses.h"

#include <algorithm>
#include <cstring>

#include "rules/names.h"

namespace checking {
namespace {

// The length byte: the length in its low bits, and two marks above it.
constexpr unsigned kLengthBits = 0x1f;
constexpr unsigned kCaseDiffers = 0x20;     // the written address follows the folded one
constexpr unsigned kNamesMailboxes = 0x40;  // its mailbox names are files of the folder
// A length of 32 would run into the kCaseDiffers bit.
static_assert(Addresses::kLongest <= kLengthBits);

// Folds ASCII letters only; bytes from 0x80 up stay as they are.
char small(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void Addresses::reserve(std::uint64_t accounts) {
  // Reserved, not touched: only the pages written become the process's memory.
  arena_.reserve(accounts * (1 + 2 * kLongest));
  starts_.reserve(accounts);
}

void Addresses::add(std::span<const std::uint8_t> field) {
  const auto* text = reinterpret_cast<const char*>(field.data());
  const std::size_t most = std::min(field.size(), kLongest);
  const void* end = std::memchr(text, 0, most);
  const std::size_t length = end != nullptr ? static_cast<const char*>(end) - text : most;
  starts_.push_back(arena_.size());
  // Holds the place of the head byte, whose marks are known only once the text has been copied.
  arena_.push_back(0);
  const std::size_t folded_at = arena_.size();
  bool case_differs = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = small(text[i]);
    case_differs = case_differs || c != text[i];
    arena_.push_back(c);
  }
  if (case_differs) arena_.insert(arena_.end(), text, text + length);
  // Taken after the last insertion, since that may move the arena.
  const std::string_view folded(arena_.data() + folded_at, length);
  char room[kLongest + 2];
  const bool names_mailboxes =
      rules::is_mailbox_file_name(folded) && rules::is_mailbox_file_name(inbox_of(folded, room));
  arena_[folded_at - 1] = static_cast<char>(length | (case_differs ? kCaseDiffers : 0) |
                                            (names_mailboxes ? kNamesMailboxes : 0));
}

Address Addresses::operator[](std::uint64_t index) const {
  const char* at = arena_.data() + starts_[index];
  const auto head = static_cast<unsigned char>(*at);
  const std::size_t length = head & kLengthBits;
  const std::string_view folded(at + 1, length);
  const std::string_view written =
      (head & kCaseDiffers) != 0 ? std::string_view(at + 1 + length, length) : folded;
  return {written, folded, (head & kNamesMailboxes) != 0};
}

// The result points into `room` and has no terminator; "s" and 29 bytes fill 30 of its 31.
std::string_view inbox_of(std::string_view folded, char (&room)[Addresses::kLongest + 2]) {
  const std::size_t length = std::min(folded.size(), Addresses::kLongest);
  room[0] = 's';
  std::memcpy(room + 1, folded.data(), length);
  return {room, length + 1};
}

}  // namespace checking
