#pragma once
// What the inbox and the sent screen differ in, and the actions they share.

#include <cstddef>
#include <string>

#include "files/coding.h"

namespace mail {

class msg;

struct MailboxScreen {
  const char* title;
  int title_x;
  const char* id_caption;
  const char* address_caption;
  files::Field address;          // of the row: frmid (as disp writes it) or toid (disp1)
  void (msg::*view)(int) const;  // dispmsg or dispmsgs
};

// Read by id: every record of `mailbox` with the typed id, each on a screen of its own. Every
// record read passes through app::g.m, so that afterwards it holds the mailbox's last one.
void read_by_id(const MailboxScreen& screen, const std::string& mailbox);
// Delete by id: the mailbox rewritten without every record of the typed id among the first
// `listed`, the records the listing showed.
void delete_by_id(const std::string& mailbox, std::size_t listed);

}  // namespace mail
