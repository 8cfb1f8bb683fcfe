#pragma once

namespace mail {

// The inbox and sent screens: the mailbox as rows, then read, delete or leave.
void read_msg_inbox();
void read_msg_sent();

}  // namespace mail
