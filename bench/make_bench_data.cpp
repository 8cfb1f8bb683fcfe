// zjmail_benchdata KIND COUNT FILE [ADDRESS]: writes COUNT accounts (then ADDRESS, password
// "pw"), COUNT messages of a mailbox (all with the id 16 for "matching"), or the same messages
// as an mbox. zjmail_benchdata folder COUNT FOLDER [MAILBOXES]: a whole folder of COUNT
// accounts and COUNT messages in MAILBOXES inboxes (10^4 unless given).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_data.h"

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr,
                 "usage: zjmail_benchdata accounts|mailbox|matching|mbox COUNT FILE [ADDRESS]\n"
                 "       zjmail_benchdata folder COUNT FOLDER [MAILBOXES]\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::size_t count = std::strtoull(argv[2], nullptr, 10);
  if (kind == "accounts")
    bench::write_accounts(argv[3], count, argc == 5 ? argv[4] : "last@bench.org");
  else if (kind == "mailbox")
    bench::write_mailbox(argv[3], count);
  else if (kind == "matching")
    bench::write_matching_mailbox(argv[3], count);
  else if (kind == "folder")
    bench::write_folder(argv[3], count, argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 10000);
  else if (kind == "mbox")
    bench::write_mbox(argv[3], count);
  else
    return 2;
  return 0;
}
