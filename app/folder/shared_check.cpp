/*
 * Checks the shared folder in one of two ways, chosen by the real user id. Root changes to the
 * service's user, enters the folder and runs the check in this process; others sign in to the
 * service as administrator and have it do the work. Every refusal prints one line on stderr and
 * gives status 2.
 */
#include "app/folder/shared_check.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/folder/start.h"
#include "folder/client.h"
#include "service/folder_dir.h"
#include "service/privilege.h"

namespace app {
namespace {

int refuse(const std::string& why) {
  std::fprintf(stderr, "zjmail: check: %s\n", why.c_str());
  return 2;
}

// Signs in as the administrator through the service and has it run the check.
int check_through_service(const checking::CheckRequest& request, exporting::PasswordSource password,
                          const char* socket) {
  // The password is read before the service is contacted, so a failure to read it ends here.
  std::string error;
  const auto typed = exporting::read_password(password, "Administrator password: ", &error);
  if (!typed) return refuse(error);
  const FolderStart started = start_folder(true, socket);
  if (!started.error.empty()) return refuse(started.error);
  folder::MailFolder& service = folder::current();
  rules::Account none;
  if (service.sign_in(rules::kAdministratorId, *typed, none, {}) != rules::SignIn::kAdministrator) {
    // An ok status here means there is no further reason to give, so only a failed one is added to
    // the message.
    const base::Status refusal = service.sign_in_refusal();
    return refuse("wrong administrator password" +
                  (refusal.ok() ? std::string() : ": " + refusal.message()) +
                  ": the shared folder is checked with the administrator password, or by root");
  }
  std::string report;
  const int status = client_of(started).check_folder(request.repair, &report, &error);
  // The report is flushed before any error is written, so it comes out first even when stdout is
  // buffered.
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  if (status == 2) return refuse(error);
  return status;
}

}  // namespace

int run_shared_check(checking::CheckRequest request, exporting::PasswordSource password,
                     const SharedPlaces& places) {
  if (::getuid() != 0) return check_through_service(request, password, places.socket);
  if (const base::Status became = service::become_user(places.user); !became.ok())
    return refuse(became.message());
  // The user id is read again after become_user, so enter_folder is given the service's user and
  // not root's 0.
  if (const base::Status entered = service::enter_folder(places.folder, ::getuid()); !entered.ok())
    return refuse(entered.message());
  return checking::run_check(request);
}

}  // namespace app
