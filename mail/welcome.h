#pragma once

namespace mail {

// Delivers the welcome message to the inbox of the address just registered (app::g.e),
// greeting the new display name (app::g.nm1). False when the inbox could not be written.
bool defaultmsg();

}  // namespace mail
