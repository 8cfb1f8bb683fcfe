#include "accounts/removal.h"

#include <memory>
#include <string>

#include "accounts/account_file.h"
#include "accounts/signiu.h"
#include "app/globals.h"
#include "files/dir_lock.h"
#include "files/disk.h"
#include "files/fixed_text.h"
#include "files/names.h"
#include "files/record_file.h"
#include "mail/folder.h"
#include "mail/mailbox.h"
#include "screen/graphics.h"
#include "screen/wrap.h"

namespace accounts {
namespace {

using namespace screen;
using files::Status;

// Both mailboxes of the address; the first failure is told.
Status remove_mailboxes(std::string_view address) {
  const Status sent = mail::remove_mailbox(address);
  const Status inbox = mail::remove_mailbox(mail::inbox_name(address));
  return sent.ok() ? inbox : sent;
}

Status drop_intent() {
  Status removed = files::remove_file(files::kRemovalIntent);
  if (removed.ok()) return removed;
  return Status::error("could not remove the file \"" + std::string(files::kRemovalIntent) +
                       "\": " + removed.message());
}

// Under the lock.
Status finish_locked() {
  signiu intended{};
  bool whole = false;
  const bool opened = files::read_records(
      files::kRemovalIntent, signiu::kImageSize, [&](std::span<const std::uint8_t> image) {
        intended = signiu::from_image(image.first<signiu::kImageSize>());
        whole = true;
        return files::ScanStep::kStop;
      });
  if (!opened) return Status::success();  // none, or nothing that can be read as one
  // A torn intent was being written when the removal stopped: nothing else had been touched.
  signiu still{};
  if (!whole || find_account(still, intended.email)) return drop_intent();
  const Status removed = remove_mailboxes(intended.email);
  if (!removed.ok()) return removed;
  return drop_intent();
}

bool intent_present() {
  std::unique_ptr<files::ReadFile> file;
  return !files::disk().open_read(files::kRemovalIntent, &file).is_not_found();
}

// The reason below the drawn lines, which reach into row 26 of the console.
void tell(const Status& reason) { write_below(27, reason.message()); }

}  // namespace

Removal remove_account(std::string_view address) {
  Removal outcome{Status::success(), Status::success()};
  outcome.account = files::with_dir_lock([&] {
    // Our intent would replace an earlier one, so that one is finished first.
    Status earlier = finish_locked();
    if (!earlier.ok())
      return Status::error("an earlier removal could not be finished: " + earlier.message());
    signiu record{};
    if (!find_account(record, address)) files::set_text(record.email, address);
    Status intent = files::write_whole_file(files::kRemovalIntent, record.image());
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
  return files::with_dir_lock(finish_locked);
}

bool removeacc() {
  const Removal outcome = mail::folder().remove_account(app::g.delemail);
  if (!outcome.account.ok()) {
    // The mailboxes stay too: without its record the account is still whole.
    outtextxy(50, 360, "Your Account Could Not Be Deleted.");
    outtextxy(50, 375, "Please Enter Any Key To Continue.");
    tell(outcome.account);
    getch();
    return false;
  }
  outtextxy(50, 360, "Your Acccount Have Been Deleted.");
  outtextxy(50, 375, "Please Enter Any Key To Log Out.");
  if (!outcome.mailboxes.ok()) {
    outtextxy(50, 390, "Some Mail Files Could Not Be Deleted.");
    tell(outcome.mailboxes);
  }
  getch();
  return true;
}

}  // namespace accounts
