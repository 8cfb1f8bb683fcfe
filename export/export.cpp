#include "export/export.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "accounts/login.h"
#include "export/pipeline.h"
#include "files/dir_lock.h"
#include "files/disk.h"
#include "files/folder.h"
#include "mail/mailbox.h"

namespace exporting {
namespace {

constexpr std::size_t kRecord = mail::msg::kImageSize;
// Formatting is most of an export's work: a large mailbox is formatted on a few threads.
constexpr unsigned kMostThreads = 4;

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
  ExportJob job;
  job.file = box.file.get();
  job.records = box.length / kRecord;
  job.name = *name;
  job.context = {owner, request.folder, request.format, local_time_of(box.modified)};
  job.out = out.get();
  job.threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  base::Status exported = export_records(job);
  return exported.ok() ? 0 : refuse(exported.message());
}

}  // namespace exporting
