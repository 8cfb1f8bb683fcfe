#pragma once

namespace accounts {

// The sign-in check for the id and password typed on the sign-in form. On success it runs the
// home menu and returns when the user logs out; on failure it says so and waits for a key.
void login(const char* e, const char* p);

}  // namespace accounts
