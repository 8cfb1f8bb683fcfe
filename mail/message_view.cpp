// Reading and deleting by id, and the two message views.

#include <array>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <span>
#include <vector>

#include "app/banner.h"
#include "app/globals.h"
#include "folder/mail_folder.h"
#include "mail/mailbox_screen.h"
#include "mail/msg.h"
#include "rules/names.h"
#include "screen/choice.h"
#include "screen/graphics.h"
#include "screen/title_box.h"
#include "screen/wrap.h"

namespace mail {
namespace {

using namespace screen;
using app::g;

// An id typed as a non-number, or outside 16 bits, matches no record.
constexpr int kNoId = 1 << 20;

void show(const msg& m, const char* address_label, const char* address) {
  clrscr();
  closegraph();
  app::logoscreen();
  title_box("....Message....", 11, 200);
  cout << "\n\n\n\n\n"
       << address_label << address << "\n\nSubject :: " << m.sub
       << "\n\nDate    :: " << m.date_text() << "\n\nMessage :: \n\n"
       << m.body;
  getch();
  closegraph();
}

}  // namespace

void msg::dispmsg(int id) const {
  if (msgid == id) show(*this, "\n\nFrom    :: ", frmid);
}

void msg::dispmsgs(int id) const {
  if (msgid == id) show(*this, "\n\nTO      :: ", toid);
}

void read_by_id(const MailboxScreen& screen, const std::string& mailbox) {
  cout << "\n\t\tEnter Msg Id For Read Message::";
  const int id = screen::read_choice().value_or(kNoId);
  // One record at a time, however many match: the mailbox stays open for reading while a view
  // waits for its key (it takes no lock, and a rewrite by another program replaces the file by
  // a rename, so this read goes on in the file as it stood). Only a record whose stored id is
  // the one typed is decoded; g.m ends holding the last record, as when every one is read into it.
  std::array<std::uint8_t, msg::kImageSize> last;
  bool any = false;
  folder::current().scan_message_images(mailbox, [&](std::span<const std::uint8_t> images) {
    for (std::size_t at = 0; at < images.size(); at += msg::kImageSize) {
      const auto record = images.subspan(at, msg::kImageSize).first<msg::kImageSize>();
      if (msg::id_in(record) != id) continue;
      g.m = msg::from_image(record);
      (g.m.*screen.view)(id);
    }
    std::memcpy(last.data(), images.data() + images.size() - last.size(), last.size());
    any = true;
    return files::ScanStep::kContinue;
  });
  if (any) g.m = msg::from_image(last);
}

void delete_by_id(const std::string& mailbox, folder::ListedMessages& listed) {
  cout << "\n\t\tEnter Msg Id For Delete Message::";
  const int id = screen::read_choice().value_or(kNoId);
  std::vector<msg::Digest> digests;
  files::Status status = listed.digests_of(id, &digests);
  if (status.ok())
    status = folder::current().delete_messages(app::mailbox_owner(), mailbox, id, digests);
  if (status.ok()) {
    cout << "\n\t\tMessage Deleted ..";
  } else if (status.is_not_found()) {
    cout << "\n\t\tMessage Not Deleted: Account No Longer Exists.";
  } else {
    cout << "\n\t\tMessage Not Deleted: Mailbox Kept As It Was.\n\t\t"
         << wrap_words(status.message(), "\t\t");
  }
  getch();
}

}  // namespace mail
