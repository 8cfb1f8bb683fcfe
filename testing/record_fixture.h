#pragma once
// The fixture of the record file tests: a scratch directory, and a FaultyDisk in force.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "files/disk.h"
#include "files/record_file.h"
#include "testing/faulty_disk.h"
#include "testing/scratch_dir.h"

namespace files {

// Records of five bytes, written as text so that a file reads at a glance.
inline constexpr std::size_t kSize = 5;

inline std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string text_of(std::span<const std::uint8_t> record) {
  return {reinterpret_cast<const char*>(record.data()), record.size()};
}

class RecordFileTest : public testing::Test {
 protected:
  // The records read, or nullopt when the file could not be opened.
  std::optional<std::vector<std::string>> read_all(const std::string& name) {
    std::vector<std::string> seen;
    bool opened = read_records(name, kSize, [&](auto record) {
      seen.push_back(text_of(record));
      return ScanStep::kContinue;
    });
    if (!opened) return std::nullopt;
    return seen;
  }

  Status drop(const std::string& letters, const std::string& name = "box") {
    return rewrite_records(name, "tmp", kSize, [&](auto record) {
      return letters.find(static_cast<char>(record[0])) == std::string::npos;
    });
  }

  ScratchDir dir_;
  FaultyDisk faulty_{disk()};
  DiskOverride use_{faulty_};
};

}  // namespace files
