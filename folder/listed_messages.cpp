/*
 * Turns the record images that pass in a listing into something a later delete can ask by id. One
 * way stores a row for every record; the other stores a count and reads that many records again
 * from the open file. MailFolder's own listing wraps the caller's visitor and uses the rows.
 */
#include "folder/listed_messages.h"

#include "folder/mail_folder.h"

namespace folder {
namespace {

using rules::Message;

// The digest of each record of id `id` among the images, in their order.
void add_digests(std::span<const std::uint8_t> images, int id,
                 std::vector<Message::Digest>* digests) {
  for (std::size_t at = 0; at < images.size(); at += Message::kImageSize) {
    const auto record = images.subspan(at, Message::kImageSize).first<Message::kImageSize>();
    if (Message::id_in(record) == id) digests->push_back(Message::digest_of(record));
  }
}

}  // namespace

void DigestsAsListed::add(std::span<const std::uint8_t> images) {
  for (std::size_t at = 0; at < images.size(); at += Message::kImageSize) {
    const auto record = images.subspan(at, Message::kImageSize).first<Message::kImageSize>();
    rows_.push_back({Message::id_in(record), Message::digest_of(record)});
  }
}

base::Status DigestsAsListed::digests_of(int id, std::vector<Message::Digest>* digests) {
  digests->clear();
  // A record listed twice gives its digest twice; an id that was not listed gives an empty result
  // and still success.
  for (const Row& row : rows_)
    if (row.id == id) digests->push_back(row.digest);
  return base::Status::success();
}

base::Status ListedInFile::digests_of(int id, std::vector<Message::Digest>* digests) {
  digests->clear();
  return file_->read_again(records_, [&](std::span<const std::uint8_t> images) {
    add_digests(images, id, digests);
    return files::ScanStep::kContinue;
  });
}

bool MailFolder::list_message_images(std::string_view mailbox, const ImageVisit& visit,
                                     std::unique_ptr<ListedMessages>* listed) {
  auto rows = std::make_unique<DigestsAsListed>();
  const bool opened = scan_message_images(mailbox, [&](std::span<const std::uint8_t> images) {
    rows->add(images);
    return visit(images);
  });
  // Set only when the scan opened, so a failed listing leaves the caller's pointer as it was.
  if (opened) *listed = std::move(rows);
  return opened;
}

}  // namespace folder
