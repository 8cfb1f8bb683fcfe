#include "mail/mailbox.h"

#include "files/names.h"

namespace mail {
namespace {

files::Status refused(std::string_view mailbox) {
  return files::Status::error("could not use the mailbox " + std::string(mailbox) +
                              ": the name names no file of the current directory");
}

msg decode(std::span<const std::uint8_t> image) {
  return msg::from_image(image.first<msg::kImageSize>());
}

}  // namespace

std::string inbox_name(std::string_view owner) {
  if (!files::is_safe_name(owner)) return {};
  return "s" + std::string(owner);
}

files::Status append_message(std::string_view mailbox, const msg& m) {
  auto name = files::address_file_name(mailbox);
  if (!name) return refused(mailbox);
  return files::append_record(*name, m.image());
}

bool scan_messages(std::string_view mailbox,
                   const std::function<files::ScanStep(const msg&)>& visit) {
  auto name = files::address_file_name(mailbox);
  if (!name) return false;
  return files::read_records(*name, msg::kImageSize,
                             [&](auto image) { return visit(decode(image)); });
}

files::Status delete_messages(std::string_view mailbox, int id) {
  auto name = files::address_file_name(mailbox);
  if (!name) return refused(mailbox);
  return files::rewrite_records(*name, kMailboxTemp, msg::kImageSize,
                                [&](auto image) { return msg::id_in(image.template first<msg::kImageSize>()) != id; });
}

files::Status remove_mailbox(std::string_view mailbox) {
  auto name = files::address_file_name(mailbox);
  if (!name) return files::Status::success();  // it names no file, so none is there
  return files::remove_file(*name);
}

}  // namespace mail
