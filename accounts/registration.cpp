#include "accounts/registration.h"

#include <istream>
#include <ostream>
#include <string>

#include "accounts/account_file.h"
#include "accounts/signiu.h"
#include "app/globals.h"
#include "files/fixed_text.h"
#include "files/names.h"
#include "mail/welcome.h"
#include "screen/graphics.h"
#include "screen/masked_entry.h"
#include "screen/title_box.h"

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

bool already_registered(const std::string& address) {
  signiu found{};
  return find_account(found, address);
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
    } else if (already_registered(address)) {
      cout << "\n\n\t\t\tEmail ID Already Exists.....";
    } else {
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
  closegraph();
}

namespace {

// An account file that exists but cannot be read would let any address through the check for
// a taken one; registration is not begun.
bool account_file_usable() {
  const files::Status usable = check_account_file();
  if (usable.ok()) return true;
  clrscr();
  closegraph();
  initgraph();
  title_box("New User Registration", 2, 100);
  cout << "\n\n\n\n\n\n\t\t\tThe Account File Cannot Be Used.\n\t\t\t" << usable.message()
       << "\n\t\t\tPlease Any Key to continue.....";
  getch();
  closegraph();
  return false;
}

}  // namespace

void write_newuser() {
  if (!account_file_usable()) return;
  app::g.s = signiu{};
  app::g.s.create_newuser();
  const files::Status saved = register_account(app::g.s);
  if (!saved.ok()) {
    // Without its account record the address has no account, so it gets no welcome message.
    cout << "\n\n\t\t\tRegistration Failed: Account Not Saved."
         << "\n\t\t\t" << saved.message() << "\n\t\t\tPlease Any Key to continue.....";
    getch();
    return;
  }
  mail::defaultmsg();
}

}  // namespace accounts
