#pragma once
// Mends what the check found, where mending loses nothing. The caller holds the folder's lock.

#include <string>
#include <vector>

#include "check/findings.h"
#include "check/folder_check.h"

namespace checking {

// Does every repair the findings allow; returns a line for each: "repaired: ..." or
// "not repaired: ...".
std::vector<std::string> repair(const Findings& findings, const FolderModes& modes);

}  // namespace checking
