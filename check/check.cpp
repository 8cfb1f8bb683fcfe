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

// The check itself, its lines handed to `out` as they are found.
int check_into(const CheckRequest& request, const Findings::Sink& out, std::string* error) {
  const FolderModes& modes = request.modes;
  int status = 0;
  const base::Status locked = files::with_dir_lock(rules::folder_lock(), [&] {
    if (request.repair) {
      // What to mend only: the lines are those of the check after the repair.
      Survey before;
      if (!survey_folder(modes, &before, error)) {
        status = 2;
        return base::Status::success();
      }
      if (!before.has_account_file) {
        *error = std::string("the folder has no ") + rules::kAccountFile +
                 ", so it may be no mail folder: nothing was repaired";
        status = 2;
        return base::Status::success();
      }
      std::string repaired;
      for (const std::string& line : repair(before.findings, modes)) repaired += line + "\n";
      out(repaired);
    }
    Survey survey{Findings(out)};
    if (!survey_folder(modes, &survey, error)) {
      status = 2;
      return base::Status::success();
    }
    status = survey.findings.any_fault() ? 1 : 0;
    return base::Status::success();
  });
  if (!locked.ok()) {
    *error = locked.message();
    return 2;
  }
  return status;
}

}  // namespace

int check_folder(const CheckRequest& request, std::string* report, std::string* error) {
  return check_into(
      request, [&](std::string_view lines) { report->append(lines); }, error);
}

int run_check(const CheckRequest& request) {
  std::string error;
  const int status = check_into(
      request, [](std::string_view lines) { std::fwrite(lines.data(), 1, lines.size(), stdout); },
      &error);
  std::fflush(stdout);
  if (status == 2) std::fprintf(stderr, "zjmail: check: %s\n", error.c_str());
  return status;
}

}  // namespace checking
