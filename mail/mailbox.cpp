#include "mail/mailbox.h"

#include "files/disk.h"
#include "files/names.h"

namespace mail {
namespace {

files::Status refused(std::string_view mailbox) {
  if (mailbox.empty()) return files::Status::error("the address can have no mailbox file");
  return files::Status::error("could not use the mailbox " + std::string(mailbox) +
                              ": no mailbox file can have that name");
}

msg decode(std::span<const std::uint8_t> image) {
  return msg::from_image(image.first<msg::kImageSize>());
}

}  // namespace

std::string inbox_name(std::string_view owner) {
  if (!files::is_safe_name(owner)) return {};
  return "s" + std::string(owner);
}

// An address from an account file written elsewhere may name one of the program's own files:
// mail appended to the account file would break its records, a rewrite through a temporary
// file would replace the mailbox, and removing a mailbox that is the lock file would let two
// programs hold the lock at once. Such a name is no mailbox's, in any letter case; nor is any
// name of the program's reserved kind ("zjmail " and more: the lock, the removal intent).
std::optional<std::string> mailbox_file(std::string_view mailbox) {
  auto name = files::address_file_name(mailbox);
  if (!name || name->starts_with(files::kReservedPrefix)) return std::nullopt;
  for (const char* own : {files::kAccountFile, files::kAccountTemp, files::kMailboxTemp}) {
    if (*name == *files::address_file_name(own)) return std::nullopt;
  }
  return name;
}

bool mailbox_names_free(std::string_view address) {
  for (const std::string& mailbox : {std::string(address), inbox_name(address)}) {
    const auto name = mailbox_file(mailbox);
    if (!name) return false;
    std::unique_ptr<files::ReadFile> file;
    if (!files::disk().open_read(*name, &file).is_not_found()) return false;
  }
  return true;
}

files::Status append_message(std::string_view mailbox, const msg& m) {
  auto name = mailbox_file(mailbox);
  if (!name) return refused(mailbox);
  return files::append_record(*name, m.image());
}

bool scan_messages(std::string_view mailbox,
                   const std::function<files::ScanStep(const msg&)>& visit) {
  auto name = mailbox_file(mailbox);
  if (!name) return false;
  return files::read_records(*name, msg::kImageSize,
                             [&](auto image) { return visit(decode(image)); });
}

bool scan_message_images(
    std::string_view mailbox,
    const std::function<files::ScanStep(std::span<const std::uint8_t>)>& visit) {
  auto name = mailbox_file(mailbox);
  if (!name) return false;
  return files::read_record_blocks(*name, msg::kImageSize, visit);
}

files::Status delete_messages(std::string_view mailbox, int id, std::size_t listed) {
  auto name = mailbox_file(mailbox);
  if (!name) return refused(mailbox);
  std::size_t index = 0;  // the rewrite asks about each record once, front to back
  return files::rewrite_records(*name, files::kMailboxTemp, msg::kImageSize, [&](auto image) {
    return index++ >= listed || msg::id_in(image.template first<msg::kImageSize>()) != id;
  });
}

files::Status remove_mailbox(std::string_view mailbox) {
  auto name = mailbox_file(mailbox);
  if (!name) return files::Status::success();  // it names no file, so none is there
  return files::remove_file(*name);
}

}  // namespace mail
