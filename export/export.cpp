#include "export/export.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "export/in_order.h"
#include "export/in_parts.h"
#include "export/mailbox_export.h"
#include "export/present_ids.h"
#include "folder/mail_folder.h"
#include "rules/mailbox.h"
#include "rules/names.h"

namespace exporting {
namespace {

int refuse(const std::string& why) {
  std::fprintf(stderr, "zjmail: export: %s\n", why.c_str());
  return 2;
}

// The output, made only once the mailbox is open, so that a mailbox that cannot be read
// leaves no empty OUT behind; and the messages it holds already when added to.
Status open_output(const ExportRequest& request, std::unique_ptr<Output>* out,
                   PresentIds* present) {
  Status opened = request.format == Format::kMbox
                      ? open_mbox(request.out, request.existing, out)
                      : open_maildir(request.out, request.existing, out);
  if (opened.ok() && request.existing == Existing::kAppend) opened = (*out)->read_present(present);
  return opened;
}

MailboxExport job_for(const ExportRequest& request, const std::string& owner,
                      const std::string& mailbox, std::int64_t modified) {
  return {MailboxContext{owner, request.folder, request.format,
                         local_time_of(static_cast<std::time_t>(modified))},
          mailbox, modified};
}

// Where the folder hands the mailbox over in parts: read and formatted by several threads.
Status export_parts(const ExportRequest& request, folder::MailboxParts& parts,
                    const std::string& owner, const std::string& mailbox,
                    std::unique_ptr<Output>* out, ExportCounts* counts) {
  PresentIds present;
  if (Status opened = open_output(request, out, &present); !opened.ok()) return opened;
  MailboxExport job = job_for(request, owner, mailbox, parts.modified());
  job.present = &present;
  job.out = out->get();
  return export_in_parts(parts, job, export_threads(), counts);
}

// Where it is handed over in order only, through the service.
Status export_in_order(const ExportRequest& request, folder::MailFolder& folder,
                       const std::string& owner, const std::string& mailbox,
                       std::unique_ptr<Output>* out, ExportCounts* counts) {
  PresentIds present;
  std::optional<MailboxExport> job;
  std::optional<InOrderExport> exporter;
  Status opened = Status::success();
  const Status read = folder.read_mailbox(
      mailbox,
      [&](std::int64_t modified, std::uint64_t records) {
        opened = open_output(request, out, &present);
        if (!opened.ok()) return files::ScanStep::kStop;
        job = job_for(request, owner, mailbox, modified);
        job->present = &present;
        job->out = out->get();
        exporter.emplace(*job, records);
        return files::ScanStep::kContinue;
      },
      [&](std::span<const std::uint8_t> records) { return exporter->block(records); });
  if (!opened.ok()) return opened;
  if (exporter && !exporter->failure().ok()) return exporter->failure();
  if (!read.ok()) return read;
  if (!exporter) return Status::error("the mailbox " + mailbox + " was not opened");
  *counts = exporter->counts();
  return exporter->finish();
}

}  // namespace

std::string unreadable_date_note(const std::string& mailbox, std::uint64_t record) {
  return "zjmail: export: " + mailbox + " record " + std::to_string(record) +
         ": the date cannot be read; no Date:\n";
}

int run_export(const ExportRequest& request) {
  std::string error;
  const auto password =
      read_password(request.password, "Password for " + request.address + ": ", &error);
  if (!password) return refuse(error);
  // Through the folder in force: in the shared folder its helper checks the password, with
  // its pause, and hands over the signed-in account's own mailboxes alone.
  folder::MailFolder& folder = folder::current();
  rules::Account record;
  const rules::SignIn who = folder.sign_in(request.address, *password, record, {});
  if (who == rules::SignIn::kUnusable)
    return refuse("the account file cannot be read, so no password can be checked");
  if (who != rules::SignIn::kUser && who != rules::SignIn::kAdministrator)
    return refuse("wrong address or password");
  const std::string owner =
      who == rules::SignIn::kAdministrator ? rules::kAdministratorId : record.reteid();
  const std::string mailbox = request.folder == Folder::kInbox ? rules::inbox_name(owner) : owner;

  std::unique_ptr<Output> out;
  ExportCounts counts;
  std::unique_ptr<folder::MailboxParts> parts;
  Status failed = folder.open_mailbox_parts(mailbox, &parts);
  if (failed.ok())
    failed = parts ? export_parts(request, *parts, owner, mailbox, &out, &counts)
                   : export_in_order(request, folder, owner, mailbox, &out, &counts);
  if (failed.ok()) failed = out->finish();
  // Whatever failed once OUT was open, OUT is taken back to what it was.
  if (!failed.ok())
    return refuse(out ? failed.message() + "; " + out->abandon() : failed.message());
  if (request.existing == Existing::kAppend)
    std::fprintf(stderr, "zjmail: export: %s: %llu messages added, %llu already there skipped\n",
                 request.out.c_str(), static_cast<unsigned long long>(counts.added),
                 static_cast<unsigned long long>(counts.skipped));
  return 0;
}

}  // namespace exporting
