#pragma once

namespace mail {

// Delivers the working message: the recipient's inbox (named by app::g.iid), the sending
// notice, then the sender's sent file; waits for a key and resets iid to "s".
void write_msg();

}  // namespace mail
