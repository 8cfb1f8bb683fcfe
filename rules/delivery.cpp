#include "rules/delivery.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "files/dir_lock.h"
#include "files/gathered_append.h"
#include "rules/account.h"
#include "rules/account_file.h"
#include "rules/lock_sets.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace rules {
namespace {

using base::Status;

constexpr std::size_t kMaxBody = 254;

// The console's line editor takes no control key into a line but the tab; a body also holds
// the line ends typed between its lines.
bool typed(const char* text, std::string_view controls) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (static_cast<unsigned char>(*c) < ' ' && controls.find(*c) == std::string_view::npos)
      return false;
  }
  return true;
}

// The message goes after the checks, under the mailbox's lock, in a write it may share with
// other threads' messages to the mailbox.
Status append_checked(std::string_view mailbox, const Message& m, const files::KindCheck& of_kind,
                      const files::AppendCheck& room) {
  const files::AppendCheck own = [&](std::uint64_t bytes_ahead) {
    return room ? room(bytes_ahead) : Status::success();
  };
  const files::LockSet ranges = append_lock(mailbox);
  const auto name = mailbox_file(mailbox);
  if (!name) {  // refused by the append, after the same checks
    return files::with_dir_lock(ranges, [&] {
      Status checked = of_kind.check();
      if (checked.ok()) checked = own(0);
      return checked.ok() ? append_message(mailbox, m) : checked;
    });
  }
  return files::append_gathered({*name, ranges, of_kind, own}, m.image());
}

}  // namespace

// The owner is looked for once a write, for every message to the mailbox that it holds.
Status append_for(std::string_view owner, std::string_view mailbox, const Message& m,
                  std::string_view whose, const files::AppendCheck& room) {
  const std::function<Status()> registered = [&] {
    Account found{};
    if (find_account(found, owner)) return Status::success();
    return Status::error(std::string(whose) + " " + std::string(owner) +
                         " is no longer registered: the account was removed meanwhile");
  };
  const std::string kind = std::string(whose) + '\n' + std::string(owner);
  return append_checked(mailbox, m, {kind, registered}, room);
}

Status delete_for(std::string_view owner, bool administrator, std::string_view mailbox, int id,
                  std::span<const Message::Digest> listed) {
  return files::with_dir_lock(delete_lock(mailbox), [&] {
    Account found{};
    if (!administrator && !find_account(found, owner))
      return Status::not_found("the account " + std::string(owner) +
                               " no longer exists: it was removed meanwhile");
    Status deleted = delete_messages(mailbox, id, listed);
    // not_found tells of the account alone.
    if (deleted.is_not_found()) return Status::error(deleted.message());
    return deleted;
  });
}

Status check_composed(const Message& m) {
  for (const char* c = m.toid; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte <= ' ' || byte == 0x7F) return Status::error("the recipient is not one word");
  }
  if (!typed(m.sub, "\t")) return Status::error("the subject is not one line");
  if (std::strlen(m.body) > kMaxBody || std::strchr(m.body, '#') != nullptr ||
      !typed(m.body, "\t\n"))
    return Status::error("the body is not one the compose screen could have taken");
  return Status::success();
}

Status keep_sent_copy(std::string_view sender, bool administrator, const Message& m,
                      const files::AppendCheck& room) {
  if (!administrator) return append_for(sender, sender, m, "your address", room);
  const std::function<Status()> always = [] { return Status::success(); };
  return append_checked(sender, m, {"", always}, room);
}

}  // namespace rules
