#include "accounts/registration.h"

#include <istream>
#include <ostream>
#include <string>

#include "accounts/new_account.h"
#include "accounts/signiu.h"
#include "app/globals.h"
#include "files/fixed_text.h"
#include "files/names.h"
#include "mail/folder.h"
#include "mail/welcome.h"
#include "screen/graphics.h"
#include "screen/masked_entry.h"
#include "screen/title_box.h"
#include "screen/wrap.h"

namespace accounts {
namespace {

using namespace screen;

constexpr int kEnter = 13;

bool is_ascii_letter(int key) { return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z'); }

// Two '.' or '@' at least; and both mailbox files must be files of the current directory.
bool acceptable_address(const std::string& address) {
  int marks = 0;
  for (const char c : address) marks += c == '.' || c == '@';
  return marks >= 2 && files::is_safe_name(address);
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
    if (!acceptable_address(address)) {
      cout << "\n\n\t\t\tInvalid Email ID.....";
      continue;
    }
    switch (mail::folder().address_standing(address)) {
      case AddressStanding::kRegistered:
        cout << "\n\n\t\t\tEmail ID Already Exists.....";
        break;
      case AddressStanding::kNotAvailable:
        cout << "\n\n\t\t\tEmail ID Not Available.....";
        break;
      case AddressStanding::kFree:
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
  const base::Status saved = mail::folder().register_account(app::g.s);
  if (!saved.ok()) {
    cout << "\n\n\t\t\tRegistration Failed: Account Not Saved.\n\t\t\t"
         << wrap_words(saved.message(), "\t\t\t") << "\n\t\t\tPlease Any Key to continue.....";
    getch();
  }
  closegraph();
}

}  // namespace accounts
