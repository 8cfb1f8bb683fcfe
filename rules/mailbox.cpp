#include "rules/mailbox.h"

#include "files/disk.h"
#include "rules/names.h"

namespace rules {
namespace {

files::Status refused(std::string_view mailbox) {
  if (mailbox.empty()) return files::Status::error("the address can have no mailbox file");
  return files::Status::error("could not use the mailbox " + std::string(mailbox) +
                              ": no mailbox file can have that name");
}

Message decode(std::span<const std::uint8_t> image) {
  return Message::from_image(image.first<Message::kImageSize>());
}

}  // namespace

files::Status append_message(std::string_view mailbox, const Message& m) {
  auto name = mailbox_file(mailbox);
  if (!name) return refused(mailbox);
  return files::append_record(*name, m.image());
}

bool scan_messages(std::string_view mailbox,
                   const std::function<files::ScanStep(const Message&)>& visit) {
  auto name = mailbox_file(mailbox);
  if (!name) return false;
  return files::read_records(*name, Message::kImageSize,
                             [&](auto image) { return visit(decode(image)); });
}

bool scan_message_images(
    std::string_view mailbox,
    const std::function<files::ScanStep(std::span<const std::uint8_t>)>& visit) {
  auto name = mailbox_file(mailbox);
  if (!name) return false;
  return files::read_record_blocks(*name, Message::kImageSize, visit);
}

files::Status delete_messages(std::string_view mailbox, int id, std::size_t listed) {
  auto name = mailbox_file(mailbox);
  if (!name) return refused(mailbox);
  std::size_t index = 0;  // the rewrite asks about each record once, front to back
  return files::rewrite_records(*name, kMailboxTemp, Message::kImageSize, [&](auto image) {
    return index++ >= listed || Message::id_in(image.template first<Message::kImageSize>()) != id;
  });
}

files::Status remove_mailbox(std::string_view mailbox) {
  auto name = mailbox_file(mailbox);
  if (!name) return files::Status::success();  // it names no file, so none is there
  return files::remove_file(*name);
}

}  // namespace rules
