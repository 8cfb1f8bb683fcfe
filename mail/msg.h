#pragma once
// One message as the screens hold it: the message record (rules/message.h) and the screens
// that compose and show it.

#include "rules/message.h"

namespace mail {

class msg : public rules::Message {
 public:
  msg() = default;
  msg(const rules::Message& record) : rules::Message(record) {}  // NOLINT: a record is one

  // Stamps mdate from base::local_now() (rules::Message::stamp) and points app::g.date at the
  // whole stamp, year and line end included.
  void gettime();
  // Makes this the welcome message for the display name `n` (rules/welcome.h), stamped now;
  // toid is left as it was.
  void setdefaultmsg(const char* n);

  // The compose screen: recipient, subject and body, then delivery (compose.cpp).
  void compose_mail();
  // One row of the inbox and of the sent listing (listing.cpp).
  void disp() const;
  void disp1() const;
  // The message on a screen of its own when its id is `id`, else nothing (message_view.cpp).
  void dispmsg(int id) const;
  void dispmsgs(int id) const;
};

}  // namespace mail
