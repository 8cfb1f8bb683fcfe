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

// Whether a rewrite that keeps every record would leave the file as it is: it is missing, or
// a regular file of its own holding whole records only. Anything else the rewrite still sees
// to: it cuts off an incomplete record, or tells why the file cannot be used.
bool rewrite_would_keep(const std::string& name) {
  files::Entry entry;
  const files::Status found = files::disk().look_up(name, &entry);
  if (found.is_not_found()) return true;
  return found.ok() && entry.kind == files::EntryKind::kRegular && entry.links == 1 &&
         entry.size % Message::kImageSize == 0;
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

bool scan_message_images(std::string_view mailbox,
                         const std::function<files::ScanStep(std::span<const std::uint8_t>)>& visit,
                         std::unique_ptr<files::KeptRecords>* kept) {
  auto name = mailbox_file(mailbox);
  if (!name) return false;
  return files::read_record_blocks(*name, Message::kImageSize, visit, kept);
}

files::Status delete_messages(std::string_view mailbox, int id,
                              std::span<const Message::Digest> listed) {
  auto name = mailbox_file(mailbox);
  if (!name) return refused(mailbox);
  // Only records the listing showed can go: with none of this id shown, the mailbox stays the
  // same file, untouched. A temporary file left by an earlier failure goes, as a rewrite would
  // have removed it.
  if (listed.empty() && rewrite_would_keep(*name)) return files::remove_file(kMailboxTemp);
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
