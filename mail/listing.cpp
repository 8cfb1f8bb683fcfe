#include "mail/listing.h"

#include <iomanip>
#include <ostream>
#include <string>

#include "app/globals.h"
#include "files/fixed_text.h"
#include "mail/folder.h"
#include "mail/mailbox.h"
#include "mail/mailbox_screen.h"
#include "mail/msg.h"
#include "screen/choice.h"
#include "screen/graphics.h"
#include "screen/title_box.h"

namespace mail {
namespace {

using namespace screen;
using app::g;

constexpr char kStars[] =
    "/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*/*\n";

const MailboxScreen kInbox = {"Inbox Mail Information", 100,        "Msg Id  ",
                              "         From         ", &msg::disp, &msg::dispmsg};
const MailboxScreen kSent = {"Sent Mail Information",   130,         "Msg Id ",
                             "           To          ", &msg::disp1, &msg::dispmsgs};

void heading(const MailboxScreen& screen) {
  title_box(screen.title, 11, screen.title_x);
  cout << "\n\n\n\n\n\n\n" << kStars;
  cout << screen.id_caption << screen.address_caption << "       Subject       "
       << "       Date       \n";
  cout << kStars;
}

// The heading and a row for every whole record, each read into g.m; false when the mailbox
// cannot be opened. *listed is how many records were shown.
bool list(const MailboxScreen& screen, const std::string& mailbox, std::size_t* listed) {
  *listed = 0;
  const bool opened = mail::folder().scan_messages(mailbox, [&](const msg& record) {
    if (*listed == 0) heading(screen);
    ++*listed;
    g.m = record;
    (g.m.*screen.row)();
    return files::ScanStep::kContinue;
  });
  if (opened && *listed == 0) heading(screen);
  return opened;
}

enum class Pass { kAgain, kDone };

Pass one_pass(const MailboxScreen& screen, const std::string& mailbox) {
  clrscr();
  closegraph();
  initgraph();
  std::size_t listed = 0;
  if (!list(screen, mailbox, &listed)) {
    cout << "\n\n\n\t\tYou Have No Mail \n\n\t\tPlease Any Key to continue.....";
    getch();
    return Pass::kDone;
  }
  cout << "\n\n\t\t1 for Read Message\n\t\t2 for Delete Message\n\t\t0 for Exit"
          "\n\t\tSelect Your Choice[0 to 2]:: ";
  switch (screen::read_choice().value_or(-1)) {
    case 0:
      return Pass::kDone;
    case 1:
      read_by_id(screen, mailbox);
      return Pass::kDone;
    case 2:
      delete_by_id(mailbox, listed);
      return Pass::kDone;
    default:
      cout << "\n\t\tWrong Message ID.";
      getch();
      return Pass::kAgain;
  }
}

}  // namespace

void read_msg_inbox() {
  for (;;) {
    files::set_text(g.iid, inbox_name(app::mailbox_owner()));
    if (one_pass(kInbox, g.iid) == Pass::kDone) break;
  }
  files::set_text(g.iid, "s");
}

void read_msg_sent() {
  while (one_pass(kSent, app::mailbox_owner()) == Pass::kAgain) {
  }
}

void msg::disp() const {
  cout << std::left << std::setw(8) << msgid << std::setw(22) << frmid << std::setw(20) << sub
       << std::setw(22) << date_text() << std::endl;
}

void msg::disp1() const {
  cout << std::left << std::setw(8) << msgid << std::setw(22) << toid << std::setw(20) << sub
       << std::setw(22) << date_text() << std::endl;
}

}  // namespace mail
