/*
 * Answers the mail folder's requests in the calling process, mostly by handing them to the rules,
 * and chooses which folder the program uses. Reading a whole mailbox is done here: the file is
 * opened and measured under the directory lock, then read without the lock up to the noted length.
 * That length is the bound for both the block-by-block read and the reads of separate parts, so
 * mail added later is not included.
 */
#include "folder/local_folder.h"

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "files/dir_lock.h"
#include "files/disk.h"
#include "files/folder.h"
#include "rules/account_file.h"
#include "rules/delivery.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace folder {
namespace {

// Null means the in-process folder. The pointer is not owned, so the folder it names must outlive
// its use.
MailFolder* g_folder = nullptr;

constexpr std::size_t kRecord = rules::Message::kImageSize;
// An export reads in blocks of whole records.
constexpr std::size_t kBlockRecords = 256;

struct OpenedMailbox {
  std::unique_ptr<files::ReadFile> file;  // none when the mailbox does not exist
  std::uint64_t length = 0;               // its whole records when it was opened
  std::int64_t modified = 0;
};

Status open_mailbox(const std::string& name, OpenedMailbox* box) {
  // One lock covers the opening and the lookup, so that the length and the time belong to the file
  // that was opened. It is released on return, before any record is read.
  return files::with_dir_lock({name}, [&] {
    // From the server: a network client's copy may end before the length looked up.
    Status opened = files::disk().open_read_uncached(name, &box->file);
    // A missing mailbox is no error: the file stays null, the length 0, and the present moment
    // serves as its time.
    if (opened.is_not_found()) {
      box->modified = std::time(nullptr);
      return Status::success();
    }
    if (!opened.ok()) return opened;
    files::Entry entry;
    Status found = files::look_up(name, &entry);
    // Rounds down to whole records: a file of three and a half records counts as three, and the
    // partial tail is never read.
    box->length = entry.size / kRecord * kRecord;
    box->modified = entry.modified;
    return found;
  });
}

// Fills `into` with the mailbox's bytes from `at` on, which its noted length holds.
Status fill(const OpenedMailbox& box, const std::string& name, std::uint64_t at,
            std::span<std::uint8_t> into) {
  // read_at may return fewer bytes than asked for, so the loop goes on from where the last read
  // ended until `into` is full.
  for (std::size_t have = 0; have < into.size();) {
    std::size_t got = 0;
    Status read = box.file->read_at(at + have, into.subspan(have), &got);
    if (!read.ok())
      return Status::error("could not read the mailbox " + name + ": " + read.message());
    // Reading nothing means the file has become shorter than its noted length; without this check
    // the loop would never end.
    if (got == 0) return Status::error("the mailbox " + name + " ended sooner than it was long");
    have += got;
  }
  return Status::success();
}

// Reads the counted records a block at a time.
Status read_counted(const OpenedMailbox& box, const std::string& name, const ImageVisit& records) {
  std::vector<std::uint8_t> block(kBlockRecords * kRecord);
  for (std::uint64_t at = 0; at < box.length;) {
    // The last block is cut to what remains: 600 records come as 256, 256 and 88. Both the block
    // and the length are multiples of a record, so the visitor gets whole records.
    const auto want = std::span(block).first(
        static_cast<std::size_t>(std::min<std::uint64_t>(box.length - at, block.size())));
    if (Status read = fill(box, name, at, want); !read.ok()) return read;
    // A visitor that stops ends the read early, and that still counts as success.
    if (records(want) == ScanStep::kStop) break;
    at += want.size();
  }
  return Status::success();
}

Status open_named_mailbox(std::string_view mailbox, std::string* name, OpenedMailbox* box) {
  const auto file = rules::mailbox_file(mailbox);
  // Some mailbox names cannot be turned into a file name; they are refused before the disk is
  // touched.
  if (!file) return Status::error("the mailbox " + std::string(mailbox) + " can name no file");
  *name = *file;
  if (Status open = open_mailbox(*name, box); !open.ok())
    return Status::error("could not open the mailbox " + *name + ": " + open.message());
  return Status::success();
}

// Reads at an offset of their own, so that the threads of an export share the open file.
struct PartsInFile : MailboxParts {
  std::string name;
  OpenedMailbox box;

  std::uint64_t records() const override { return box.length / kRecord; }
  std::int64_t modified() const override { return box.modified; }

  Status read(std::uint64_t first, std::span<std::uint8_t> into) override {
    const std::uint64_t at = first * kRecord;
    // The start is compared first, so the subtraction cannot wrap below zero. With 10 records, a
    // read of 3 from record 8 finds only 2 left and fails, naming records 9 to 11. A mailbox
    // without a file fails for any range.
    if (!box.file || at > box.length || into.size() > box.length - at)
      return Status::error("the mailbox " + name + " holds no records " +
                           std::to_string(first + 1) + " to " +
                           std::to_string(first + into.size() / kRecord));
    return fill(box, name, at, into);
  }
};

}  // namespace

LocalFolder& local() {
  // Built on the first call, which C++ makes safe between threads, and then shared by every
  // caller.
  static LocalFolder folder;
  return folder;
}

MailFolder& current() { return g_folder != nullptr ? *g_folder : local(); }

// Passing null goes back to the in-process folder.
void use(MailFolder* other) { g_folder = other; }

rules::SignIn LocalFolder::sign_in(std::string_view id, std::string_view password,
                                   rules::Account& into, const std::function<void()>&) {
  // The `waiting` callback is left unnamed and is not called here.
  return rules::check_sign_in(id, password, admin_password_, into);
}

// Nothing to undo: sign_in keeps no record in this object of who signed in.
void LocalFolder::sign_out() {}

bool LocalFolder::gone() { return files::folder_gone(); }

bool LocalFolder::find_account(rules::Account& into, std::string_view address) {
  return rules::find_account(into, address);
}

rules::AddressStanding LocalFolder::address_standing(std::string_view address) {
  return rules::standing_of(address);
}

rules::Registered LocalFolder::register_account(const rules::Account& record,
                                                std::string_view welcome_to) {
  return rules::register_account(record, base::local_now(), welcome_to);
}

Status LocalFolder::deliver(std::string_view recipient, std::string_view inbox,
                            const rules::Message& m) {
  return rules::append_for(recipient, inbox, m, "the address");
}

// The sender is the mailbox owner the compose screen put in the message.
Status LocalFolder::keep_sent_copy(const rules::Message& m) {
  const std::string_view sender = m.frmid;
  // The second argument tells the rules whether the sender is the administrator.
  return rules::keep_sent_copy(sender, sender == rules::kAdministratorId, m);
}

bool LocalFolder::scan_messages(std::string_view mailbox,
                                const std::function<ScanStep(const rules::Message&)>& visit) {
  return rules::scan_messages(mailbox, visit);
}

bool LocalFolder::scan_message_images(std::string_view mailbox, const ImageVisit& visit) {
  return rules::scan_message_images(mailbox, visit);
}

// Only a count as the records pass: their digests are read again from the file at a delete.
bool LocalFolder::list_message_images(std::string_view mailbox, const ImageVisit& visit,
                                      std::unique_ptr<ListedMessages>* listed) {
  std::unique_ptr<files::KeptRecords> file;
  std::uint64_t records = 0;
  const bool opened = rules::scan_message_images(
      mailbox,
      [&](std::span<const std::uint8_t> images) {
        // Counted before the visitor is asked, so a batch it stops on still belongs to the
        // listing.
        records += images.size() / rules::Message::kImageSize;
        return visit(images);
      },
      &file);
  // Takes over the open file together with the count, so a later delete reads the same records
  // from the front.
  if (opened) *listed = std::make_unique<ListedInFile>(std::move(file), records);
  return opened;
}

Status LocalFolder::delete_messages(std::string_view owner, std::string_view mailbox, int id,
                                    std::span<const rules::Message::Digest> listed) {
  return rules::delete_for(owner, owner == rules::kAdministratorId, mailbox, id, listed);
}

Status LocalFolder::read_mailbox(std::string_view mailbox, const MailboxOpened& opened,
                                 const ImageVisit& records) {
  std::string name;
  OpenedMailbox box;
  if (Status open = open_named_mailbox(mailbox, &name, &box); !open.ok()) return open;
  // The opening is told even for a missing mailbox, with a length of 0. Only then does the read
  // end, since there is no file to read from.
  if (opened(box.modified, box.length / kRecord) == ScanStep::kStop || !box.file)
    return Status::success();
  return read_counted(box, name, records);
}

Status LocalFolder::open_mailbox_parts(std::string_view mailbox,
                                       std::unique_ptr<MailboxParts>* parts) {
  // Handed to the caller only once the opening has succeeded. A missing mailbox gives parts with 0
  // records, not an error.
  auto in_file = std::make_unique<PartsInFile>();
  if (Status open = open_named_mailbox(mailbox, &in_file->name, &in_file->box); !open.ok())
    return open;
  *parts = std::move(in_file);
  return Status::success();
}

rules::Removal LocalFolder::remove_account(std::string_view address) {
  return rules::remove_account(address);
}

bool LocalFolder::scan_accounts(rules::Account& into,
                                const std::function<ScanStep(const rules::Account&)>& visit) {
  return rules::scan_accounts(into, visit);
}

// The result is dropped on purpose: this call has no way to report a failure to its caller.
void LocalFolder::finish_interrupted_work() { (void)rules::finish_interrupted_removal(); }

}  // namespace folder
