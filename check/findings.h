#pragma once
// What the health check finds in a folder: faults, each with what a repair may do about it
// (nothing, for a fault whose mending would lose or guess something), and notes. A folder of
// 10^7 accounts can have a note for nearly every one, so the findings are not kept: each is
// written as its line ("FILE: record N: words", notes beginning "note: ") and the lines are
// handed on a block at a time. Only what a repair may act on is kept.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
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

// A fault that a repair may act on.
struct Finding {
  std::string file;
  Repair repair = Repair::kNone;
  std::uint64_t value = 0;  // kCutTail: the length to keep; kSetMode: the mode
};

// The words of a finding, in pieces joined as they are written out.
using Words = std::initializer_list<std::string_view>;

class Findings {
 public:
  // Gets the lines, each ending in a newline, a block of them at a time.
  using Sink = std::function<void(std::string_view lines)>;

  // Without a sink the lines are not even written: only the counts and the repairable faults.
  explicit Findings(Sink sink = {}) : sink_(std::move(sink)) {}

  void fault(std::string_view file, Words words, Repair repair = Repair::kNone,
             std::uint64_t value = 0);
  void record_fault(std::string_view file, std::uint64_t record, Words words);
  void record_note(std::string_view file, std::uint64_t record, Words words);
  void note(std::string_view file, Words words);

  // Lines are held until released: a survey that stops partway, the folder unreadable, tells
  // nothing. Once released they go to the sink as blocks fill, and all of them at flush().
  void release();
  void flush();

  // The faults a repair may act on, in the order found.
  const std::vector<Finding>& repairable() const { return repairable_; }
  bool any_fault() const { return faults_ != 0; }
  // The faults of single records so far, of every file.
  std::uint64_t record_faults() const { return record_faults_; }

 private:
  void line(bool fault, std::string_view file, const std::uint64_t* record, Words words);

  Sink sink_;
  std::string lines_;  // written and not yet handed on
  bool released_ = false;
  std::uint64_t faults_ = 0;
  std::uint64_t record_faults_ = 0;
  std::vector<Finding> repairable_;
};

// "0644"
std::string mode_text(unsigned mode);

}  // namespace checking
