#pragma once
// One registered user as the screens hold it: the account record (rules/account.h) and the
// screens that fill and show it.

#include <cstddef>

#include "rules/account.h"

namespace accounts {

class signiu : public rules::Account {
 public:
  signiu() = default;
  signiu(const rules::Account& record) : rules::Account(record) {}  // NOLINT: a record is one

  // The registration form: fills this record, sets app::g.e and app::g.nm1 (registration.cpp).
  // Its screen stays open for write_newuser, which closes it once the record is saved.
  void create_newuser();
  // Letters-only entry into the field `p` of `width` bytes, terminator included.
  void check_name(char* p, std::size_t width);
  // Address entry, asked again until the address is acceptable, not yet registered and claims
  // no file (rules/address.h).
  void check_email();
  // One row of the user list (user_list.cpp).
  void disp() const;
  // The home menu of whoever is signed in; returns at log out (app/home_menu.cpp).
  void mainpage();
};

}  // namespace accounts
