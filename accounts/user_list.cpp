/*
 * Prints the accounts as a table on a newly opened screen, one row as the scan delivers each
 * record, and then waits for a key. The heading is held back until the outcome of opening the file
 * is known.
 */
#include "accounts/user_list.h"

#include <iomanip>
#include <ostream>

#include "accounts/signiu.h"
#include "app/globals.h"
#include "folder/mail_folder.h"
#include "screen/graphics.h"
#include "screen/title_box.h"

namespace accounts {
namespace {

using namespace screen;

constexpr char kRule[] =
    "=============================================================================\n";

void heading() {
  title_box("All User Information", 11, 130);
  cout << "\n\n\n\n\n\n" << kRule;
  cout << "First Name "
       << " Last Name "
       << "         Email Id         "
       << "    Password   \n";
  cout << kRule;
}

}  // namespace

void signiu::disp() const {
  // setw pads but never cuts, so a longer value pushes the rest of its row to the right. The
  // asterisks are a constant and tell nothing of the password's length.
  cout << std::left << std::setw(13) << fname << std::setw(13) << lname << std::setw(25) << email
       << std::setw(15) << "********" << std::endl;
}

void read_newuser() {
  clrscr();
  closegraph();
  initgraph();
  bool headed = false;
  const bool opened = folder::current().scan_accounts(app::g.s, [&](const signiu& record) {
    // Drawn with the first record, so a file that cannot be opened shows its error without an
    // empty table above it.
    if (!headed) heading();
    headed = true;
    record.disp();
    return files::ScanStep::kContinue;
  });
  if (!opened) {
    cout << "ERROR!!! FILE COULD NOT BE OPEN ";
    getch();
    return;
  }
  // The file was opened but held no record: the heading still appears.
  if (!headed) heading();
  getch();
}

}  // namespace accounts
