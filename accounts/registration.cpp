#include "accounts/registration.h"

#include <istream>
#include <ostream>
#include <string>

#include "accounts/signiu.h"
#include "app/globals.h"
#include "files/fixed_text.h"
#include "folder/mail_folder.h"
#include "rules/address.h"
#include "screen/graphics.h"
#include "screen/masked_entry.h"
#include "screen/title_box.h"
#include "screen/wrap.h"

namespace accounts {
namespace {

using namespace screen;

constexpr int kEnter = 13;

bool is_ascii_letter(int key) { return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z'); }

void say_failure(const char* headline, const base::Status& failed) {
  cout << headline << "\n\t\t\t" << wrap_words(failed.message(), "\t\t\t")
       << "\n\t\t\tPlease Any Key to continue.....";
  getch();
}

}  // namespace

void signiu::check_name(char* p, std::size_t width) {
  std::size_t taken = 0;
  for (int key = getch(); key != kEnter; key = getch()) {
    if (!is_ascii_letter(key) || taken + 1 >= width) continue;
    p[taken++] = static_cast<char>(key);
    cout << static_cast<char>(key);
  }
  p[taken] = '\0';
}

void signiu::check_email() {
  for (;;) {
    cout << "\n\n\t\t\tEnter Email ID:";
    std::string address;
    cin >> address;
    if (address.size() >= sizeof email) address.resize(sizeof email - 1);
    if (!rules::acceptable_address(address)) {
      cout << "\n\n\t\t\tInvalid Email ID.....";
      continue;
    }
    switch (folder::current().address_standing(address)) {
      case rules::AddressStanding::kRegistered:
        cout << "\n\n\t\t\tEmail ID Already Exists.....";
        break;
      case rules::AddressStanding::kNotAvailable:
        cout << "\n\n\t\t\tEmail ID Not Available.....";
        break;
      case rules::AddressStanding::kFree:
        files::set_text(email, address);
        return;
    }
  }
}

void signiu::create_newuser() {
  clrscr();
  closegraph();
  initgraph();
  title_box("New User Registration", 2, 100);
  cout << "\n\n\n\n\n\n\t\t\tEnter First Name :";
  check_name(fname, sizeof fname);
  cout << "\n\n\t\t\tEnter Last Name :";
  check_name(lname, sizeof lname);
  cout << "\n\n\t\t\tEnter City Name :";
  check_name(city, sizeof city);
  check_email();
  cout << "\n\t\t\tEnter Password :";
  files::set_text(pass, read_masked(sizeof pass - 1));
  files::set_text(app::g.e, email);
  files::set_text(app::g.nm1, std::string(fname) + " " + lname);
}

// The form leaves its screen open, so that a failure to save shows under its title; the
// screen closes once the account is saved or the failure has been read.
void write_newuser() {
  app::g.s = signiu{};
  app::g.s.create_newuser();
  // Without its account record the address has no account, so it gets no welcome message.
  const rules::Registered outcome = folder::current().register_account(app::g.s, app::g.m.toid);
  if (!outcome.account.ok()) {
    say_failure("\n\n\t\t\tRegistration Failed: Account Not Saved.", outcome.account);
  } else if (!outcome.welcome.ok()) {
    // The account stands; only its first mail is missing.
    say_failure("\n\n\t\t\tWelcome Message Not Delivered.", outcome.welcome);
  }
  closegraph();
}

}  // namespace accounts
