#include "app/folder/helper.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "app/folder/admin_file.h"
#include "app/folder/shared_dir.h"
#include "folder/requests.h"
#include "folder/session.h"
#include "rules/removal.h"
#include "files/file_access.h"

namespace app {

using base::Status;
namespace {

constexpr int kHelperSocket = 3;

// The helper keeps only its socket, and none of the environment but the time zone, which
// stamps the mail.
void shed_what_it_was_given(int socket) {
  if (socket != kHelperSocket) {
    ::dup2(socket, kHelperSocket);
    ::close(socket);
  }
  ::close_range(kHelperSocket + 1, ~0U, 0);
  const char* zone = std::getenv("TZ");
  const std::string tz = zone ? zone : "";
  ::clearenv();
  if (zone) ::setenv("TZ", tz.c_str(), 1);
  for (const int signal :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTSTP, SIGTTIN, SIGTTOU})
    ::signal(signal, SIG_IGN);
}

// The helper serves one screen process: its only limit is the pause before every sign-in's
// answer; each request runs at once.
class HelperLimits : public folder::NoLimits {
 public:
  SignInPlan before_sign_in(std::string_view) override { return {Status::success(), kSignInPause}; }
  void pause(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }
};

Status prepare(const SharedPaths& paths, folder::SessionRules* rules) {
  const gid_t group = ::getegid();
  if (Status entered = enter_shared_dir(paths.folder, group); !entered.ok()) return entered;
  AdminFile admin = read_admin_file(paths.admin_file);
  if (!admin.error.empty()) return Status::error(admin.error);
  *rules = std::move(admin.rules);
  files::share_files_with_group(group);
  // As a run in a folder of one's own does at start-up; a failure is met again, under the lock,
  // by the next registration or removal.
  (void)rules::finish_interrupted_removal();
  return Status::success();
}

}  // namespace

void run_helper(int socket, const SharedPaths& paths) {
  shed_what_it_was_given(socket);
  folder::SessionRules rules;
  const Status ready = prepare(paths, &rules);
  HelperLimits limits;
  folder::Session session(std::move(rules), limits);
  folder::serve(folder::Conversation::over(kHelperSocket), session, ready);
  std::_Exit(0);
}

}  // namespace app
