#pragma once
// The records of one file of the folder, one by one: a text field without a terminator is a
// fault, bytes other than zeros after a terminator are a note, and a length that is not a whole
// number of records is a torn tail.

#include <cstdint>
#include <functional>
#include <span>

#include "check/findings.h"
#include "files/coding.h"
#include "files/folder.h"

namespace checking {

using RecordVisit = std::function<void(std::uint64_t record, std::span<const std::uint8_t>)>;

// `visit` (when given) sees every whole record with its number, counted from 1. False when the
// file cannot be opened or read to its end.
bool inspect_records(const files::Entry& entry, std::size_t record_size,
                     std::span<const files::NamedField> fields, Findings& findings,
                     const RecordVisit& visit = {});

}  // namespace checking
