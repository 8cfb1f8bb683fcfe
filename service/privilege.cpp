/*
 * Turns the process into a given user for good. The user is first resolved to a pair of ids; a
 * process that has them already is left alone, and only root may go on to change them. The change
 * is then tested by trying to undo it.
 */
#include "service/privilege.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace service {
namespace {

using base::Status;

struct Ids {
  uid_t uid;
  gid_t gid;
};

// The whole text must be digits: "12a" and an overflowing number are refused, though *value may
// have been written by then.
bool number(std::string_view text, unsigned* value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

Status resolve(const char* user, Ids* ids) {
  const std::string_view text = user;
  const auto colon = text.find(':');
  unsigned uid = 0, gid = 0;
  // Two numbers, as in "1000:1000", need no entry among the accounts; anything else is looked up
  // as a name.
  if (colon != std::string_view::npos && number(text.substr(0, colon), &uid) &&
      number(text.substr(colon + 1), &gid)) {
    *ids = {uid, gid};
    return Status::success();
  }
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwnam_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return Status::error(std::string("there is no user ") + user +
                         " for the folder service to run as");
  *ids = {found->pw_uid, found->pw_gid};
  return Status::success();
}

// The saved ids count as well, since a saved id of 0 would let the process take root back.
bool is_already(const Ids& ids) {
  uid_t ru, eu, su;
  gid_t rg, eg, sg;
  return ::getresuid(&ru, &eu, &su) == 0 && ::getresgid(&rg, &eg, &sg) == 0 && ru == ids.uid &&
         eu == ids.uid && su == ids.uid && rg == ids.gid && eg == ids.gid && sg == ids.gid;
}

}  // namespace

Status become_user(const char* user) {
  Ids ids{};
  if (Status resolved = resolve(user, &ids); !resolved.ok()) return resolved;
  // Comes before the check for root, so that a start as the right user needs no privilege.
  if (is_already(ids)) return Status::success();
  if (::geteuid() != 0)
    return Status::error(std::string("it runs as the user ") + user +
                         " or is started by root, "
                         "not by user " +
                         std::to_string(::geteuid()));
  // The order matters: once the user id is given up, the process may no longer change its groups.
  if (::setgroups(1, &ids.gid) != 0 || ::setresgid(ids.gid, ids.gid, ids.gid) != 0 ||
      ::setresuid(ids.uid, ids.uid, ids.uid) != 0)
    return Status::error(std::string("cannot become the user ") + user + ": " +
                         std::strerror(errno));
  // Root's rights must be gone for good, not merely set aside.
  if (ids.uid != 0 && (::setuid(0) == 0 || ::seteuid(0) == 0 || !is_already(ids)))
    return Status::error(std::string("could become root again after becoming ") + user);
  return Status::success();
}

}  // namespace service
