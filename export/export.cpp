#include "export/export.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "accounts/login.h"
#include "files/dir_lock.h"
#include "files/disk.h"
#include "files/folder.h"
#include "mail/mailbox.h"

namespace exporting {
namespace {

constexpr std::size_t kRecord = mail::msg::kImageSize;
// Read in blocks of whole records.
constexpr std::size_t kBlockRecords = 256;

int refuse(const std::string& why) {
  std::fprintf(stderr, "zjmail: export: %s\n", why.c_str());
  return 2;
}

// The mailbox, opened under the folder's lock, and how long it was then: what a rewrite or an
// append does afterwards does not reach the records counted here (a rewrite puts a new file in
// its place; an append adds after them), so the rest is read without holding anyone up.
struct OpenedMailbox {
  std::unique_ptr<files::ReadFile> file;  // none when the mailbox does not exist
  std::uint64_t length = 0;
  std::time_t modified = 0;
};

base::Status open_mailbox(const std::string& name, OpenedMailbox* box) {
  return files::with_dir_lock([&] {
    base::Status opened = files::disk().open_read(name, &box->file);
    if (opened.is_not_found()) {
      box->modified = std::time(nullptr);
      return base::Status::success();
    }
    if (!opened.ok()) return opened;
    files::Entry entry;
    base::Status found = files::look_up(name, &entry);
    box->length = entry.size / kRecord * kRecord;
    box->modified = static_cast<std::time_t>(entry.modified);
    return found;
  });
}

// Reads the counted records a block at a time and writes each as a message.
int export_records(OpenedMailbox& box, const std::string& name, MessageWriter& writer,
                   Output& out) {
  std::vector<std::uint8_t> block(kBlockRecords * kRecord);
  std::uint64_t left = box.length, record = 0;
  while (left > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    std::size_t have = 0;
    while (have < want) {
      std::size_t got = 0;
      base::Status read = box.file->read(std::span(block).subspan(have, want - have), &got);
      if (!read.ok()) return refuse("could not read the mailbox " + name + ": " + read.message());
      if (got == 0) return refuse("the mailbox " + name + " ended sooner than it was long");
      have += got;
    }
    for (std::size_t at = 0; at < want; at += kRecord) {
      ++record;
      const auto image = std::span<const std::uint8_t>(block).subspan(at).first<kRecord>();
      if (!writer.append(out.message(), image))
        std::fprintf(stderr, "zjmail: export: %s record %llu: the date cannot be read; no Date:\n",
                     name.c_str(), static_cast<unsigned long long>(record));
      base::Status done = out.message_done();
      if (!done.ok()) return refuse(done.message());
    }
    left -= want;
  }
  base::Status finished = out.finish();
  return finished.ok() ? 0 : refuse(finished.message());
}

}  // namespace

int run_export(const ExportRequest& request) {
  std::string error;
  const auto password =
      read_password(request.password, "Password for " + request.address + ": ", &error);
  if (!password) return refuse(error);
  accounts::signiu record;
  const accounts::SignIn who =
      accounts::check_sign_in(request.address.c_str(), password->c_str(), record);
  if (who == accounts::SignIn::kRefused) return refuse("wrong address or password");
  const std::string owner = who == accounts::SignIn::kAdministrator ? "admin" : record.reteid();

  const bool inbox = request.folder == Folder::kInbox;
  const auto name = mail::mailbox_file(inbox ? mail::inbox_name(owner) : owner);
  if (!name) return refuse("the address " + owner + " can name no mailbox file");
  OpenedMailbox box;
  base::Status opened = open_mailbox(*name, &box);
  if (!opened.ok()) return refuse("could not open the mailbox " + *name + ": " + opened.message());

  std::unique_ptr<Output> out;
  base::Status ready = request.format == Format::kMbox
                           ? open_mbox(request.out, request.existing, &out)
                           : open_maildir(request.out, request.existing, &out);
  if (!ready.ok()) return refuse(ready.message());
  MessageWriter writer({owner, request.folder, request.format, local_time_of(box.modified)},
                       box.length / kRecord);
  return export_records(box, *name, writer, *out);
}

}  // namespace exporting
