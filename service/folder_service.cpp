#include "service/folder_service.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "check/check.h"
#include "files/dir_lock.h"
#include "folder/requests.h"
#include "rules/removal.h"
#include "service/accept_loop.h"
#include "service/admin_file.h"
#include "service/config.h"
#include "service/folder_dir.h"
#include "service/frames.h"
#include "service/limits.h"
#include "service/listen.h"
#include "service/peer.h"
#include "service/privilege.h"
#include "service/session_limits.h"
#include "service/turns.h"

namespace service {
namespace {

// A front end's tag names its client: an address of some sort, never a second line.
constexpr std::size_t kMaxTag = 64;

// What every connection of the service shares.
struct Everyone {
  const Config& config;
  Limits& limits;
  Turns& turns;
  folder::SessionRules rules;
  const std::atomic<bool>* stop;
};

std::string login_name(uid_t uid) {
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return {};
  return found->pw_name;
}

void serve_client(int fd, const Peer& peer, Everyone& all) {
  const auto buffer = static_cast<int>(all.config.send_buffer);
  (void)::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  Client client{peer.uid, {}};
  ConnectionSlot slot;
  const Status ready = all.limits.connect(client, &slot);
  SessionLimits limits(all.config, all.limits, all.turns, client);
  folder::Session session(all.rules, limits);
  const FrameLimits frames{all.config.frame_max, all.config.frame_time, all.config.send_time};
  bool tagged = false;

  folder::Conversation talk;
  talk.receive = [&](std::vector<std::uint8_t>* frame) {
    return receive_frame(fd, frames, all.stop, frame);
  };
  talk.send = [&](const folder::wire::Writer& frame) {
    return send_frame(fd, frame.bytes(), frames.send_time);
  };
  talk.tag = [&](std::string_view tag) {
    if (!all.config.is_front_end(login_name(peer.uid)))
      return Status::error("only a front end named in the service's settings may tag its clients");
    if (tagged) return Status::error("the connection's client was tagged already");
    if (tag.empty() || tag.size() > kMaxTag ||
        tag.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos)
      return Status::error("a client's tag is one line of at most 64 characters");
    Client as{peer.uid, std::string(tag)};
    ConnectionSlot its_slot;
    if (Status admitted = all.limits.connect(as, &its_slot); !admitted.ok()) return admitted;
    slot = std::move(its_slot);
    limits.retag(std::move(as));
    tagged = true;
    return Status::success();
  };
  folder::serve(talk, session, ready);
}

int refuse(const std::string& why) {
  std::fprintf(stderr, "zjmail-folder-service: %s\n", why.c_str());
  return 2;
}

}  // namespace

int run_folder_service(const ServicePaths& paths) {
  end_on_termination_signals();
  ::umask(077);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);  // past a file-size limit a write fails, the file kept whole
  Config config;
  if (Status read = read_config(paths.config, &config); !read.ok()) return refuse(read.message());
  int listener = -1;
  if (Status listening = listening_socket(paths.socket, &listener); !listening.ok())
    return refuse(listening.message());
  // Nothing a client sends is read before this.
  if (Status became = become_user(paths.user); !became.ok()) return refuse(became.message());
  const AdminFile admin = read_admin_file(paths.admin_file, ::getuid());
  if (!admin.error.empty()) return refuse(admin.error);
  if (Status entered = enter_folder(paths.folder, ::getuid()); !entered.ok())
    return refuse(entered.message());
  // As a run in a folder of one's own does at start-up; a failure is met again, under the lock,
  // by the next registration or removal.
  (void)rules::finish_interrupted_removal();

  folder::SessionRules rules = admin.rules;
  // The administrator's check runs here, as the service's user, under the folder's lock.
  rules.check = [](bool repair, std::string* report, std::string* error) {
    return checking::check_folder({repair, {}}, report, error);
  };
  // The administrator's file may still name the limit, as it did before the settings file.
  if (rules.mailbox_limit_bytes == folder::kDefaultMailboxLimit)
    rules.mailbox_limit_bytes = config.mailbox_limit;
  // The same wait for the folder's lock itself, which another computer may hold.
  files::set_lock_patience(config.lock_patience);
  SteadyClock clock;
  Limits limits(config, clock);
  Turns turns;
  std::atomic<bool> stop{false};
  Everyone all{config, limits, turns, rules, &stop};
  const Status served = serve_connections(
      listener, config, &stop, [&](int fd, const Peer& peer) { serve_client(fd, peer, all); });
  if (!served.ok()) return refuse(served.message());
  return 0;
}

}  // namespace service
