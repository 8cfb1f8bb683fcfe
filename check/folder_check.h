#pragma once
// Looks over every file of the folder that the program may use and says what is wrong with
// each. The caller holds the folder's lock; the lock file itself is looked at, never opened
// (closing it would drop the lock).

#include <optional>
#include <string>

#include "check/findings.h"
#include "rules/names.h"

namespace checking {

using rules::kOrphans;
using rules::kRemovalIntent;

// The access the folder needs: by default its files are their owner's alone; in the shared
// folder they are its group's too (0660), and so is the folder of orphans (2770, like the
// shared folder itself), so that every user's program can still use what a repair made.
struct FolderModes {
  unsigned file = 0600;
  unsigned folder = 0700;
  std::optional<unsigned> group;  // the group every file must have, when there is one
};

struct Survey {
  Findings findings;  // made by the caller, with the sink its lines go to
  bool has_account_file = false;
};

// False when the folder cannot be read (its listing, or its account file), with the reason;
// the findings' lines are then held back (Findings::release), none handed on.
bool survey_folder(const FolderModes& modes, Survey* survey, std::string* error);

}  // namespace checking
