#include "check/check.h"

#include <cstdio>

#include "check/folder_check.h"
#include "check/repair.h"
#include "files/dir_lock.h"
#include "files/names.h"
#include "rules/names.h"

namespace checking {
namespace {

void print(const Findings& findings) {
  for (const Finding& f : findings.all()) std::printf("%s\n", Findings::line(f).c_str());
}

int cannot(const std::string& why) {
  std::fprintf(stderr, "zjmail: check: %s\n", why.c_str());
  return 2;
}

}  // namespace

int run_check(const CheckRequest& request) {
  const FolderModes& modes = request.modes;
  int status = 0;
  const base::Status locked = files::with_dir_lock([&] {
    Survey survey;
    std::string error;
    if (!survey_folder(modes, &survey, &error)) {
      status = cannot(error);
      return base::Status::success();
    }
    if (request.repair) {
      if (!survey.has_account_file) {
        status = cannot(std::string("the folder has no ") + rules::kAccountFile +
                        ", so it may be no mail folder: nothing was repaired");
        return base::Status::success();
      }
      for (const std::string& line : repair(survey.findings, modes))
        std::printf("%s\n", line.c_str());
      if (!survey_folder(modes, &survey, &error)) {
        status = cannot(error);
        return base::Status::success();
      }
    }
    print(survey.findings);
    status = survey.findings.any_fault() ? 1 : 0;
    return base::Status::success();
  });
  if (!locked.ok()) return cannot(locked.message());
  std::fflush(stdout);
  return status;
}

}  // namespace checking
