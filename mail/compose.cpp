#include "mail/compose.h"

#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "app/banner.h"
#include "app/globals.h"
#include "files/fixed_text.h"
#include "folder/mail_folder.h"
#include "rules/names.h"
#include "mail/message_ids.h"
#include "mail/msg.h"
#include "screen/graphics.h"
#include "screen/notice_box.h"
#include "screen/title_box.h"
#include "screen/wrap.h"

namespace mail {
namespace {

using namespace screen;
using app::g;

constexpr std::size_t kMaxBody = 254;

// Asks for the recipient until a registered address is given; false when the folder is gone,
// where no address would ever be found.
bool read_recipient(msg& m) {
  for (;;) {
    clrscr();
    closegraph();
    app::logoscreen();
    title_box("Compose Mail", 11, 200);
    cout << "\n\n\n\n\n\n\n\nTo       ::";
    std::string to;
    cin >> to;
    files::set_text(m.toid, to);
    if (folder::current().find_account(g.s, m.toid)) return true;
    if (folder::current().gone()) {
      cout << "\n\n\t\tThe Mail Folder Is Gone.";
      getch();
      closegraph();
      return false;
    }
    cout << "\n\n\t\t\tEmail Id Does Not Exist.\n\t\t\tPlease Enter Again.";
    getch();
  }
}

// The body from cin, beginning with what is left of the recipient's line, up to a "#"
// (taken, not kept) or 254 characters. A body that fills up in the middle of a line drops
// the rest of that line, so that none of the user's text is read as a menu choice.
std::string read_body() {
  std::string body;
  while (body.size() < kMaxBody) {
    const int c = cin.get();
    if (c == std::char_traits<char>::eof() || c == '#') return body;
    body += static_cast<char>(c);
  }
  if (body.back() != '\n') cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  return body;
}

void sending_notice() {
  draw_notice_box({.left = 150,
                   .top = 200,
                   .right = 520,
                   .bottom = 285,
                   .text_x = 218,
                   .text = "Sending Mail Please Wait",
                   .first_dot_x = 410,
                   .dot_pause_ms = 700});
}

// The reason below the notice (which ends in console row 18).
void tell(const files::Status& reason) { write_below(20, reason.message()); }

}  // namespace

void msg::compose_mail() {
  if (!read_recipient(*this)) return;  // back to the home menu
  cout << "\n\nSubject ::";
  files::set_text(sub, read_fresh_line());
  cout << "\n\nMessage ::\n\n";
  files::set_text(body, read_body());
  files::set_text(g.frmid1, toid);
  files::set_text(frmid, app::mailbox_owner());
  files::set_text(g.iid, rules::inbox_name(g.frmid1));
  countmsgid();
  write_msg();
}

void write_msg() {
  msg& m = g.m;
  m.gettime();
  const files::Status inbox = folder::current().deliver(g.frmid1, g.iid, m);
  sending_notice();
  if (inbox.ok()) {
    outtextxy(218, 240, "Message will Successful Sent.");
    outtextxy(218, 260, "Please any key to Continue.");
    // Without a recipient's copy there is nothing to keep a copy of.
    const files::Status sent = folder::current().keep_sent_copy(m);
    if (!sent.ok()) {
      outtextxy(218, 272, "No Copy Kept In Sent Mail.");
      tell(sent);
    }
  } else {
    outtextxy(218, 240, "Message Could Not Be Sent.");
    outtextxy(218, 260, "Please any key to Continue.");
    tell(inbox);
  }
  getch();
  files::set_text(g.iid, "s");
  closegraph();
}

}  // namespace mail
