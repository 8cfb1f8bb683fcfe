/*
 * Builds the welcome message in two layers: make_welcome fills in id, sender, subject and body of
 * a message it is given, and welcome_message applies it to a new message and adds the time.
 */
#include "rules/welcome.h"

#include <string>

#include "files/fixed_text.h"

namespace rules {

void make_welcome(Message& m, std::string_view display_name) {
  std::string text = "\n\n\tWELCOME TO ZJ MAIL SERVER.\n";
  text += "\n\tWelcome Mr/Mrs: ";
  text += display_name;
  text += ".\n\tThank you for using ZJ MAIL SERVER.\n\n\tThanks\n\n\tTORVEN MIRDAL";
  m.setmsgid(1);
  files::set_text(m.frmid, kWelcomeSender);
  files::set_text(m.sub, "WELCOME");
  files::set_text(m.body, text);
}

Message welcome_message(std::string_view display_name, const std::tm& now) {
  Message m;
  make_welcome(m, display_name);
  m.stamp(now);
  return m;
}

}  // namespace rules
