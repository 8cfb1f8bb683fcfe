#include "check/records.h"

#include <bit>
#include <cstring>
#include <string>

#include "files/record_file.h"

namespace checking {
namespace {

// Whether the bytes are all zeros: compared with a block of zeros, which the C library does
// many bytes at a time. The tail of a field after its terminator is most of a record, and
// every record of the folder is looked over.
bool all_zeros(const std::uint8_t* bytes, std::size_t size) {
  static constexpr std::uint8_t kZeros[256] = {};
  for (; size > sizeof kZeros; size -= sizeof kZeros, bytes += sizeof kZeros)
    if (std::memcmp(bytes, kZeros, sizeof kZeros) != 0) return false;
  return std::memcmp(bytes, kZeros, size) == 0;
}

// Where the first zero byte is, or `size` when there is none: a word at a time, for a field
// of tens of bytes whose text ends in its first few words.
std::size_t first_zero(const std::uint8_t* bytes, std::size_t size) {
  std::size_t at = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kLow = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    for (; at + 8 <= size; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + at, 8);
      // The lowest byte marked is the first zero byte (marks above it may be false).
      if (const std::uint64_t zeros = (word - kLow) & ~word & kHigh; zeros != 0)
        return at + static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
    }
  }
  for (; at < size; ++at)
    if (bytes[at] == 0) return at;
  return size;
}

void inspect_fields(const std::string& file, std::uint64_t record,
                    std::span<const std::uint8_t> image, std::span<const files::NamedField> fields,
                    Findings& findings) {
  for (const files::NamedField& named : fields) {
    const std::uint8_t* field = image.data() + named.field.offset;
    const std::size_t size = named.field.size;
    const std::size_t end = first_zero(field, size);
    if (end == size) {
      findings.record_fault(file, record,
                            {"the ", named.name, " has no terminator (it reads as its first ",
                             std::to_string(size - 1), " characters)"});
    } else if (!all_zeros(field + end + 1, size - end - 1)) {
      findings.record_note(
          file, record,
          {"bytes after the terminator of the ", named.name, " (they carry no meaning)"});
    }
  }
}

}  // namespace

bool inspect_records(const files::Entry& entry, std::size_t record_size,
                     std::span<const files::NamedField> fields, Findings& findings,
                     const RecordVisit& visit) {
  const std::uint64_t whole = entry.size / record_size;
  if (const std::uint64_t tail = entry.size % record_size; tail != 0) {
    findings.fault(entry.name,
                   {std::to_string(entry.size), " bytes are ", std::to_string(whole),
                    " whole records and a torn one of ", std::to_string(tail), " bytes at the end"},
                   Repair::kCutTail, whole * record_size);
  }
  std::uint64_t record = 0;
  const bool opened = files::read_record_blocks(entry.name, record_size, [&](auto records) {
    for (std::size_t at = 0; at < records.size(); at += record_size) {
      const auto image = records.subspan(at, record_size);
      inspect_fields(entry.name, ++record, image, fields, findings);
      if (visit) visit(record, image);
    }
    return files::ScanStep::kContinue;
  });
  return opened && record >= whole;
}

}  // namespace checking
