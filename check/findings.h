#pragma once
// What the health check finds in a folder: faults, each with what a repair may do about it
// (nothing, for a fault whose mending would lose or guess something), and notes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace checking {

enum class Repair {
  kNone,
  kCutTail,        // cut the file to its whole records
  kRemove,         // a temporary file left by an interrupted rewrite
  kSetMode,        // set the permission bits the folder needs
  kMoveOrphan,     // into the folder of orphans (rules::kOrphans)
  kFinishRemoval,  // finish or drop what an interrupted account removal left
};

struct Finding {
  bool fault = true;  // else a note, which makes nothing wrong
  std::string file;
  std::optional<std::uint64_t> record;  // counted from 1
  std::string words;
  Repair repair = Repair::kNone;
  std::uint64_t value = 0;  // kCutTail: the length to keep; kSetMode: the mode
};

class Findings {
 public:
  void fault(std::string file, std::string words, Repair repair = Repair::kNone,
             std::uint64_t value = 0) {
    list_.push_back({true, std::move(file), std::nullopt, std::move(words), repair, value});
  }
  void record_fault(std::string file, std::uint64_t record, std::string words) {
    list_.push_back({true, std::move(file), record, std::move(words)});
  }
  void record_note(std::string file, std::uint64_t record, std::string words) {
    list_.push_back({false, std::move(file), record, std::move(words)});
  }
  void note(std::string file, std::string words) {
    list_.push_back({false, std::move(file), std::nullopt, std::move(words)});
  }

  const std::vector<Finding>& all() const { return list_; }
  bool any_fault() const;
  // "FILE: record N: words", notes beginning "note: ".
  static std::string line(const Finding& finding);

 private:
  std::vector<Finding> list_;
};

// "0644"
std::string mode_text(unsigned mode);

}  // namespace checking
