#include "rules/mailbox.h"

#include <unordered_map>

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

files::Status delete_messages(std::string_view mailbox, int id,
                              std::span<const Message::Digest> listed) {
  auto name = mailbox_file(mailbox);
  if (!name) return refused(mailbox);
  std::unordered_map<Message::Digest, std::size_t> left;  // listed records not yet met
  for (const Message::Digest digest : listed) ++left[digest];
  return files::rewrite_records(*name, kMailboxTemp, Message::kImageSize, [&](auto image) {
    const auto record = image.template first<Message::kImageSize>();
    if (Message::id_in(record) != id) return true;
    const auto found = left.find(Message::digest_of(record));
    if (found == left.end() || found->second == 0) return true;
    --found->second;
    return false;
  });
}

files::Status remove_mailbox(std::string_view mailbox) {
  auto name = mailbox_file(mailbox);
  if (!name) return files::Status::success();  // it names no file, so none is there
  return files::remove_file(*name);
}

}  // namespace rules
