#include "check/findings.h"

#include <algorithm>
#include <cstdio>

namespace checking {

bool Findings::any_fault() const {
  return std::any_of(list_.begin(), list_.end(), [](const Finding& f) { return f.fault; });
}

std::string Findings::line(const Finding& finding) {
  std::string text = finding.fault ? "" : "note: ";
  text += finding.file + ": ";
  if (finding.record) text += "record " + std::to_string(*finding.record) + ": ";
  return text + finding.words;
}

std::string mode_text(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

}  // namespace checking
