/*
 * Turns each finding into one line of text in a shared buffer and counts the faults on the way.
 * The reporting methods all go through line(), which hands the buffer on by flush() once release()
 * has been called and a block's worth has gathered. What is left below that size stays in the
 * buffer until the caller calls flush().
 */
#include "check/findings.h"

#include <charconv>
#include <cstdio>

namespace checking {
namespace {

// Lines are handed on in blocks of about this size: few calls of the sink, little held.
constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

void Findings::fault(std::string_view file, Words words, Repair repair, std::uint64_t value) {
  ++faults_;
  line(true, file, nullptr, words);
  if (repair == Repair::kNone) return;
  repairable_.push_back({std::string(file), repair, value});
}

void Findings::record_fault(std::string_view file, std::uint64_t record, Words words) {
  ++faults_;
  ++record_faults_;
  line(true, file, &record, words);
}

void Findings::record_note(std::string_view file, std::uint64_t record, Words words) {
  line(false, file, &record, words);
}

void Findings::note(std::string_view file, Words words) { line(false, file, nullptr, words); }

void Findings::line(bool fault, std::string_view file, const std::uint64_t* record, Words words) {
  if (!sink_) return;
  if (!fault) lines_ += "note: ";
  lines_ += file;
  lines_ += ": ";
  if (record != nullptr) {
    // A 64-bit number has at most 20 decimal digits, so to_chars cannot run out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, *record).ptr;
    lines_ += "record ";
    lines_.append(digits, end);
    lines_ += ": ";
  }
  for (const std::string_view piece : words) lines_ += piece;
  lines_ += '\n';
  if (released_ && lines_.size() >= kBlockBytes) flush();
}

void Findings::release() {
  released_ = true;
  if (lines_.size() >= kBlockBytes) flush();
}

void Findings::flush() {
  // Before release() the lines stay in the buffer, so an early flush loses nothing.
  if (!sink_ || !released_ || lines_.empty()) return;
  sink_(lines_);
  lines_.clear();
}

std::string mode_text(unsigned mode) {
  char text[8];
  // Only the low 12 bits are printed: 0100644 gives "0644".
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

}  // namespace checking
