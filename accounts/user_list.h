#pragma once

namespace accounts {

// The administrator's list of every account, one row each, then a key.
void read_newuser();

}  // namespace accounts
