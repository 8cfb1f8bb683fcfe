#include "rules/removal.h"

#include <memory>
#include <string>

#include "files/dir_lock.h"
#include "files/disk.h"
#include "files/fixed_text.h"
#include "files/record_file.h"
#include "rules/account.h"
#include "rules/account_file.h"
#include "rules/lock_sets.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace rules {
namespace {

using files::Status;

// Both mailboxes of the address; the first failure is told.
Status remove_mailboxes(std::string_view address) {
  const Status sent = remove_mailbox(address);
  const Status inbox = remove_mailbox(inbox_name(address));
  return sent.ok() ? inbox : sent;
}

Status drop_intent() {
  Status removed = files::remove_file(kRemovalIntent);
  if (removed.ok()) return removed;
  return Status::error("could not remove the file \"" + std::string(kRemovalIntent) +
                       "\": " + removed.message());
}

// Under the lock.
Status finish_locked() {
  Account intended{};
  bool whole = false;
  const bool opened = files::read_records(
      kRemovalIntent, Account::kImageSize, [&](std::span<const std::uint8_t> image) {
        intended = Account::from_image(image.first<Account::kImageSize>());
        whole = true;
        return files::ScanStep::kStop;
      });
  if (!opened) return Status::success();  // none, or nothing that can be read as one
  // A torn intent was being written when the removal stopped: nothing else had been touched.
  Account still{};
  if (!whole || find_account(still, intended.email)) return drop_intent();
  const Status removed = remove_mailboxes(intended.email);
  if (!removed.ok()) return removed;
  return drop_intent();
}

bool intent_present() {
  std::unique_ptr<files::ReadFile> file;
  return !files::disk().open_read(kRemovalIntent, &file).is_not_found();
}

}  // namespace

Removal remove_account(std::string_view address) {
  Removal outcome{Status::success(), Status::success()};
  outcome.account = files::with_dir_lock(folder_lock(), [&] {
    // Our intent would replace an earlier one, so that one is finished first.
    Status earlier = finish_locked();
    if (!earlier.ok())
      return Status::error("an earlier removal could not be finished: " + earlier.message());
    Account record{};
    if (!find_account(record, address)) files::set_text(record.email, address);
    Status intent = files::write_whole_file(kRemovalIntent, record.image());
    if (!intent.ok()) return intent;
    Status rewritten = remove_account_records(address);
    if (!rewritten.ok()) {
      (void)drop_intent();  // the account is whole; an intent left behind is dropped later
      return rewritten;
    }
    outcome.mailboxes = remove_mailboxes(address);
    // A mailbox that could not go keeps the intent, so that a later run tries again.
    if (outcome.mailboxes.ok()) outcome.mailboxes = drop_intent();
    return Status::success();
  });
  return outcome;
}

Status finish_interrupted_removal() {
  if (!intent_present()) return Status::success();
  return files::with_dir_lock(folder_lock(), finish_locked);
}

}  // namespace rules
