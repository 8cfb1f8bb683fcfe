#include "check/records.h"

#include <algorithm>
#include <string>

#include "files/record_file.h"

namespace checking {
namespace {

void inspect_fields(const std::string& file, std::uint64_t record,
                    std::span<const std::uint8_t> image, std::span<const files::NamedField> fields,
                    Findings& findings) {
  for (const files::NamedField& named : fields) {
    const auto field = image.subspan(named.field.offset, named.field.size);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    if (end == field.end()) {
      findings.record_fault(file, record,
                            std::string("the ") + named.name + " has no terminator (it reads as " +
                                "its first " + std::to_string(field.size() - 1) + " characters)");
    } else if (std::any_of(end, field.end(), [](std::uint8_t b) { return b != 0; })) {
      findings.record_note(file, record,
                           std::string("bytes after the terminator of the ") + named.name +
                               " (they carry no meaning)");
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
                   std::to_string(entry.size) + " bytes are " + std::to_string(whole) +
                       " whole records and a torn one of " + std::to_string(tail) +
                       " bytes at the end",
                   Repair::kCutTail, whole * record_size);
  }
  std::uint64_t record = 0;
  const bool opened = files::read_records(entry.name, record_size, [&](auto image) {
    ++record;
    inspect_fields(entry.name, record, image, fields, findings);
    if (visit) visit(record, image);
    return files::ScanStep::kContinue;
  });
  return opened && record >= whole;
}

}  // namespace checking
