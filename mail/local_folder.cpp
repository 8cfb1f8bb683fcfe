/*
 * Serves the mail folder in-process, on the program's own files, and holds the pointer that
 * decides which folder the screens reach. Most operations go straight to the account and mailbox
 * functions, adapting argument types where needed. Reading a mailbox for export is worked out
 * here: the name is turned into a file name, the file is opened and measured under the directory
 * lock, the caller is told its time and record count, and the records are then read in blocks with
 * the lock released.
 */
#include "mail/local_folder.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "accounts/account_file.h"
#include "files/dir_lock.h"
#include "files/disk.h"
#include "files/folder.h"
#include "mail/compose.h"
#include "mail/mailbox.h"
#include "mail/welcome.h"

namespace mail {
namespace {

// Null stands for the in-process folder; the pointer owns nothing.
MailFolder* g_folder = nullptr;

constexpr std::size_t kRecord = mail::msg::kImageSize;
// An export reads in blocks of whole records.
constexpr std::size_t kBlockRecords = 256;

struct OpenedMailbox {
  std::unique_ptr<files::ReadFile> file;  // none when the mailbox does not exist
  std::uint64_t length = 0;               // its whole records when it was opened
  std::int64_t modified = 0;
};

// Opening and measuring share one lock because look_up goes by name: a rewrite between the two
// could pair the old file's handle with the new file's length.
Status open_mailbox(const std::string& name, OpenedMailbox* box) {
  return files::with_dir_lock([&] {
    Status opened = files::disk().open_read(name, &box->file);
    // A missing mailbox counts as an empty one: success, with no file, length 0 and the present
    // time.
    if (opened.is_not_found()) {
      box->modified = std::time(nullptr);
      return Status::success();
    }
    if (!opened.ok()) return opened;
    files::Entry entry;
    Status found = files::look_up(name, &entry);
    // Rounds down to whole records: with 389-byte records, a file of 1000 bytes gives 778, and the
    // partial tail is never read.
    box->length = entry.size / kRecord * kRecord;
    box->modified = entry.modified;
    return found;
  });
}

// Reads the counted records a block at a time.
Status read_counted(OpenedMailbox& box, const std::string& name,
                    const std::function<ScanStep(std::span<const std::uint8_t>)>& records) {
  std::vector<std::uint8_t> block(kBlockRecords * kRecord);
  for (std::uint64_t left = box.length; left > 0;) {
    // Both operands are multiples of the record size, so a visit never splits a record: 300
    // records arrive as 256, then 44.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    std::size_t have = 0;
    // A read may return fewer bytes than asked for, so the block is filled before it is handed on.
    while (have < want) {
      std::size_t got = 0;
      Status read = box.file->read(std::span(block).subspan(have, want - have), &got);
      if (!read.ok())
        return Status::error("could not read the mailbox " + name + ": " + read.message());
      // Records from earlier blocks have already been visited when this or a read error is
      // returned.
      if (got == 0) return Status::error("the mailbox " + name + " ended sooner than it was long");
      have += got;
    }
    // A visitor that stops early still gets success.
    if (records(std::span<const std::uint8_t>(block).first(want)) == ScanStep::kStop) break;
    left -= want;
  }
  return Status::success();
}

}  // namespace

MailFolder& folder() {
  static LocalFolder local;
  return g_folder != nullptr ? *g_folder : local;
}

void use_folder(MailFolder* other) { g_folder = other; }

accounts::SignIn LocalFolder::sign_in(std::string_view id, std::string_view password,
                                      accounts::signiu& into) {
  // A string_view promises no terminator; the temporary strings supply one and live until the call
  // returns.
  return accounts::check_sign_in(std::string(id).c_str(), std::string(password).c_str(), into);
}

// Nothing to undo: sign_in above leaves its result with the caller only.
void LocalFolder::sign_out() {}

bool LocalFolder::find_account(accounts::signiu& into, std::string_view address) {
  return accounts::find_account(into, address);
}

accounts::AddressStanding LocalFolder::address_standing(std::string_view address) {
  return accounts::standing_of(address);
}

Status LocalFolder::register_account(const accounts::signiu& record) {
  return accounts::register_account(record, [] { mail::defaultmsg(); });
}

Status LocalFolder::deliver(std::string_view recipient, std::string_view inbox,
                            const mail::msg& m) {
  return mail::append_for(std::string(recipient).c_str(), inbox, m, "the address");
}

Status LocalFolder::keep_sent_copy(const mail::msg& m) { return mail::sent_copy(m); }

bool LocalFolder::scan_messages(std::string_view mailbox,
                                const std::function<ScanStep(const mail::msg&)>& visit) {
  return mail::scan_messages(mailbox, visit);
}

bool LocalFolder::scan_message_images(
    std::string_view mailbox, const std::function<ScanStep(std::span<const std::uint8_t>)>& visit) {
  return mail::scan_message_images(mailbox, visit);
}

Status LocalFolder::delete_messages(std::string_view mailbox, int id, std::size_t listed) {
  return mail::delete_messages(mailbox, id, listed);
}

Status LocalFolder::read_mailbox(
    std::string_view mailbox, const MailboxOpened& opened,
    const std::function<ScanStep(std::span<const std::uint8_t>)>& records) {
  const auto name = mail::mailbox_file(mailbox);
  if (!name) return Status::error("the mailbox " + std::string(mailbox) + " can name no file");
  OpenedMailbox box;
  if (Status open = open_mailbox(*name, &box); !open.ok())
    return Status::error("could not open the mailbox " + *name + ": " + open.message());
  // `opened` must stay first in the condition, so that it is told of a missing mailbox too, with 0
  // records; the file test then keeps read_counted from a null file.
  if (opened(box.modified, box.length / kRecord) == ScanStep::kStop || !box.file)
    return Status::success();
  return read_counted(box, *name, records);
}

accounts::Removal LocalFolder::remove_account(std::string_view address) {
  return accounts::remove_account(address);
}

bool LocalFolder::scan_accounts(accounts::signiu& into,
                                const std::function<ScanStep(const accounts::signiu&)>& visit) {
  return accounts::scan_accounts(into, visit);
}

}  // namespace mail
