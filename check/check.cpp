/*
 * Surveys the folder and, when asked, repairs it within a single hold of the folder's lock, so
 * repair acts on findings made under that same hold. The locked step passes its outcome out
 * through the captured status. Printing waits until that step has returned.
 */
#include "check/check.h"

#include <cstdio>

#include "check/folder_check.h"
#include "check/repair.h"
#include "files/dir_lock.h"
#include "files/names.h"
#include "rules/lock_sets.h"
#include "rules/names.h"

namespace checking {
namespace {

void add(const Findings& findings, std::string* report) {
  for (const Finding& f : findings.all()) *report += Findings::line(f) + "\n";
}

}  // namespace

int check_folder(const CheckRequest& request, std::string* report, std::string* error) {
  const FolderModes& modes = request.modes;
  int status = 0;
  const base::Status locked = files::with_dir_lock(rules::folder_lock(), [&] {
    Survey survey;
    if (!survey_folder(modes, &survey, error)) {
      status = 2;
      // Success even on failure: status carries the 2, so a failed `locked` below comes from the
      // locking itself.
      return base::Status::success();
    }
    if (request.repair) {
      // Without accounts every mailbox would look orphaned, and repair moves orphans away.
      if (!survey.has_account_file) {
        *error = std::string("the folder has no ") + rules::kAccountFile +
                 ", so it may be no mail folder: nothing was repaired";
        status = 2;
        return base::Status::success();
      }
      for (const std::string& line : repair(survey.findings, modes)) *report += line + "\n";
      // The status reflects what repair left: a folder wholly mended gives 0.
      if (!survey_folder(modes, &survey, error)) {
        status = 2;
        return base::Status::success();
      }
    }
    add(survey.findings, report);
    status = survey.findings.any_fault() ? 1 : 0;
    return base::Status::success();
  });
  if (!locked.ok()) {
    *error = locked.message();
    return 2;
  }
  return status;
}

int run_check(const CheckRequest& request) {
  std::string report, error;
  const int status = check_folder(request, &report, &error);
  // Printed even on status 2, as repairs may precede a failed second survey.
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  if (status == 2) std::fprintf(stderr, "zjmail: check: %s\n", error.c_str());
  return status;
}

}  // namespace checking
