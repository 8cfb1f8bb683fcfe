#pragma once
// What the inbox and the sent screen differ in, and the actions they share.

#include <cstddef>
#include <string>
#include <vector>

#include "files/coding.h"
#include "folder/listed_messages.h"
#include "mail/msg.h"

namespace mail {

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
// Delete by id: the mailbox rewritten without the records of the typed id that the listing
// showed, whatever another program did to the mailbox meanwhile.
void delete_by_id(const std::string& mailbox, folder::ListedMessages& listed);

}  // namespace mail
