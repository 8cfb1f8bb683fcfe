#include "export/export.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "accounts/login.h"
#include "app/mail_folder.h"
#include "mail/mailbox.h"

namespace exporting {
namespace {

using app::ScanStep;

constexpr std::size_t kRecord = mail::msg::kImageSize;

int refuse(const std::string& why) {
  std::fprintf(stderr, "zjmail: export: %s\n", why.c_str());
  return 2;
}

// Writes each record of a block as a message; kStop once the output fails.
ScanStep export_block(std::span<const std::uint8_t> records, const std::string& mailbox,
                      MessageWriter& writer, Output& out, std::uint64_t& record, Status& failed) {
  for (std::size_t at = 0; at + kRecord <= records.size(); at += kRecord) {
    ++record;
    if (!writer.append(out.message(), records.subspan(at).first<kRecord>()))
      std::fprintf(stderr, "zjmail: export: %s record %llu: the date cannot be read; no Date:\n",
                   mailbox.c_str(), static_cast<unsigned long long>(record));
    failed = out.message_done();
    if (!failed.ok()) return ScanStep::kStop;
  }
  return ScanStep::kContinue;
}

}  // namespace

int run_export(const ExportRequest& request) {
  std::string error;
  const auto password =
      read_password(request.password, "Password for " + request.address + ": ", &error);
  if (!password) return refuse(error);
  // Through the folder in force: in the shared folder its helper checks the password, with
  // its pause, and hands over the signed-in account's own mailboxes alone.
  app::MailFolder& folder = app::folder();
  accounts::signiu record;
  const accounts::SignIn who = folder.sign_in(request.address, *password, record);
  if (who == accounts::SignIn::kUnusable)
    return refuse("the account file cannot be read, so no password can be checked");
  if (who != accounts::SignIn::kUser && who != accounts::SignIn::kAdministrator)
    return refuse("wrong address or password");
  const std::string owner = who == accounts::SignIn::kAdministrator ? "admin" : record.reteid();
  const std::string mailbox = request.folder == Folder::kInbox ? mail::inbox_name(owner) : owner;

  // The output is made only once the mailbox is open, so a mailbox that cannot be read leaves
  // no empty OUT behind.
  std::unique_ptr<Output> out;
  std::optional<MessageWriter> writer;
  Status failed = Status::success();
  std::uint64_t record_number = 0;
  const Status read = folder.read_mailbox(
      mailbox,
      [&](std::int64_t modified) {
        failed = request.format == Format::kMbox
                     ? open_mbox(request.out, request.existing, &out)
                     : open_maildir(request.out, request.existing, &out);
        if (!failed.ok()) return ScanStep::kStop;
        writer.emplace(MailboxContext{owner, request.folder, request.format,
                                      local_time_of(static_cast<std::time_t>(modified))},
                       0);
        return ScanStep::kContinue;
      },
      [&](std::span<const std::uint8_t> records) {
        return export_block(records, mailbox, *writer, *out, record_number, failed);
      });
  if (!failed.ok()) return refuse(failed.message());
  if (!read.ok()) return refuse(read.message());
  if (!out) return refuse("the mailbox " + mailbox + " was not opened");
  const Status finished = out->finish();
  return finished.ok() ? 0 : refuse(finished.message());
}

}  // namespace exporting
