#pragma once
// zjmail check [--repair]: the health of the folder, one line for each thing wrong with it.

#include <string>

#include "check/folder_check.h"

namespace checking {

struct CheckRequest {
  bool repair = false;
  FolderModes modes;  // those of the folder checked: the shared folder's come with it
};

// Works under the folder's lock. Puts the faults and notes (and, with repair, what was mended,
// then what is still wrong) in *report, a line each, and why it could not in *error. The exit
// status: 0 when nothing is wrong, 1 when something is, 2 when the folder cannot be read or a
// repair is refused.
int check_folder(const CheckRequest& request, std::string* report, std::string* error);

// The same, the report on standard output as it is found (a folder of 10^7 accounts may have
// a line for nearly each) and the reason on standard error.
int run_check(const CheckRequest& request);

}  // namespace checking
