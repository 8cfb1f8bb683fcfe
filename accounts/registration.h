#pragma once

namespace accounts {

// Registration: the form, the new account record and the welcome message.
void write_newuser();

}  // namespace accounts
