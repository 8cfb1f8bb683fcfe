#include "check/repair.h"

#include "files/folder.h"
#include "files/record_file.h"
#include "rules/removal.h"

namespace checking {
namespace {

// An interrupted account removal is finished or dropped exactly as the program itself does at
// start-up; the check holds the folder's lock already, and the removal's own lock nests in it.
base::Status finish_interrupted_removal(std::string* done) {
  *done = "finished the interrupted removal";
  return rules::finish_interrupted_removal();
}

// The group first: a change of group may clear a set-group-id bit that the mode then restores.
base::Status set_access(const std::string& file, unsigned mode, const FolderModes& modes,
                        std::string* done) {
  *done = "set its mode to " + mode_text(mode);
  if (modes.group) {
    *done =
        "set its group to " + std::to_string(*modes.group) + " and its mode to " + mode_text(mode);
    if (base::Status given = files::set_group(file, *modes.group); !given.ok()) return given;
  }
  return files::set_mode(file, mode);
}

base::Status apply(const Finding& f, const FolderModes& modes, std::string* done) {
  switch (f.repair) {
    case Repair::kCutTail:
      *done = "cut the torn record at its end, keeping " + std::to_string(f.value) + " bytes";
      return files::cut_to(f.file, f.value);
    case Repair::kRemove:
      *done = "removed the temporary file";
      return files::remove_file(f.file);
    case Repair::kSetMode:
      return set_access(f.file, static_cast<unsigned>(f.value), modes, done);
    case Repair::kMoveOrphan: {
      base::Status made = files::make_folder(kOrphans, modes.folder);
      std::string given;
      if (made.ok() && modes.group) made = set_access(kOrphans, modes.folder, modes, &given);
      if (!made.ok()) return made;
      std::string moved_to;
      base::Status moved = files::move_into(f.file, kOrphans, &moved_to);
      *done = "moved it to " + moved_to;
      return moved;
    }
    case Repair::kFinishRemoval:
      return finish_interrupted_removal(done);
    case Repair::kNone:
      break;
  }
  return base::Status::success();
}

}  // namespace

std::vector<std::string> repair(const Findings& findings, const FolderModes& modes) {
  std::vector<std::string> lines;
  // The removal first: what it finishes is no longer anyone's to move or mend.
  for (const bool removal : {true, false}) {
    for (const Finding& f : findings.repairable()) {
      if (f.repair == Repair::kNone || (f.repair == Repair::kFinishRemoval) != removal) continue;
      std::string done;
      const base::Status status = apply(f, modes, &done);
      lines.push_back(status.ok() ? "repaired: " + f.file + ": " + done
                                  : "not repaired: " + f.file + ": " + status.message());
    }
  }
  return lines;
}

}  // namespace checking
