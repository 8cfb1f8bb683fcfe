/*
 * Makes accounts and messages from an index alone, so the same count describes the same records on
 * each run. write_all turns each record into its image and writes the images one after another,
 * truncating the file first; the mailbox, account and folder writers differ in the function they
 * hand it. write_mbox writes text instead, from the same messages.
 */
#include "bench/bench_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "accounts/signiu.h"
#include "files/fixed_text.h"
#include "mail/msg.h"

namespace bench {
namespace {

mail::msg message(std::size_t i) {
  mail::msg m{};
  // Ids run from 16 to 30015, and message 30000 has 16 again, so a larger mailbox holds
  // duplicates.
  m.setmsgid(16 + static_cast<int>(i % 30000));
  files::set_text(m.toid, "ann@bench.org");
  files::set_text(m.frmid, "sender" + std::to_string(i % 1000) + "@bench.org");
  files::set_text(m.sub, "Subject number " + std::to_string(i));
  files::set_text(m.body, "\nA line of the body.\nAnother line.");
  std::memcpy(m.mdate, "Tue Mar 04 09:05:07 20", 22);
  return m;
}

accounts::signiu bench_account(std::size_t i) {
  accounts::signiu a{};
  files::set_text(a.fname, "First");
  files::set_text(a.lname, "Last");
  files::set_text(a.city, "City");
  files::set_text(a.email, "user" + std::to_string(i) + "@bench.org");
  files::set_text(a.pass, "secret");
  return a;
}

template <typename Record>
void write_all(const std::filesystem::path& file, std::size_t count, Record (*make)(std::size_t)) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::vector<char> block;
  for (std::size_t i = 0; i < count; ++i) {
    const auto image = make(i).image();
    block.insert(block.end(), image.begin(), image.end());
    // Written out once more than 1 MiB has gathered, and after the last record, or the tail would
    // be lost. With a count of 0 the file is still created, empty.
    if (block.size() > (1 << 20) || i + 1 == count) {
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
}

// The address of the folder's account i: its first letter goes through the alphabet, as the
// addresses of a real folder begin with any letter ("s" among them, as every inbox does).
std::string folder_address(std::size_t i) {
  return static_cast<char>('a' + i % 26) + std::to_string(i) + "@bench.org";
}

}  // namespace

void write_accounts(const std::filesystem::path& file, std::size_t count, const std::string& last) {
  write_all<accounts::signiu>(file, count, bench_account);
  // The account to sign in with stands last, so the scan reads the whole file.
  accounts::signiu final_one{};
  files::set_text(final_one.fname, "Last");
  files::set_text(final_one.lname, "One");
  files::set_text(final_one.email, last);
  files::set_text(final_one.pass, "pw");
  // write_all has closed its stream by now, so appending puts this record after the others.
  std::ofstream out(file, std::ios::binary | std::ios::app);
  const auto image = final_one.image();
  out.write(reinterpret_cast<const char*>(image.data()), image.size());
}

void write_mailbox(const std::filesystem::path& file, std::size_t count) {
  write_all<mail::msg>(file, count, message);
}

void write_matching_mailbox(const std::filesystem::path& file, std::size_t count) {
  write_all<mail::msg>(file, count, [](std::size_t i) {
    mail::msg m = message(i);
    m.setmsgid(16);
    return m;
  });
}

void write_folder(const std::filesystem::path& folder, std::size_t count, std::size_t mailboxes) {
  namespace fs = std::filesystem;
  const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
  const fs::path accounts = folder / "zjmail.txt";
  write_all<accounts::signiu>(accounts, count, [](std::size_t i) {
    accounts::signiu a = bench_account(i);
    files::set_text(a.email, folder_address(i));
    return a;
  });
  fs::permissions(accounts, owner_only);
  mailboxes = std::min(mailboxes, count);
  // Also covers a count of 0, which the line above turns into 0 mailboxes; the division below
  // needs at least 1.
  if (mailboxes == 0) return;
  for (std::size_t k = 0; k < mailboxes; ++k) {
    // With 10 accounts and 3 mailboxes the step is 3: accounts 0, 3 and 6 get inboxes of 4, 3 and
    // 3 messages. The step is at least 1, so no two inboxes share an owner.
    const std::size_t owner = k * (count / mailboxes);
    const fs::path inbox = folder / ("s" + folder_address(owner));
    // The first mailboxes take what does not divide evenly, one message each.
    write_mailbox(inbox, count / mailboxes + (k < count % mailboxes ? 1 : 0));
    fs::permissions(inbox, owner_only);
  }
}

void write_mbox(const std::filesystem::path& file, std::size_t count) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (std::size_t i = 0; i < count; ++i) {
    const mail::msg m = message(i);
    // A line starting with From and a space opens a message in an mbox; no body line here starts
    // so, and none needs quoting.
    out << "From " << m.frmid << " Tue Mar  4 09:05:07 2014\n"
        << "From: " << m.frmid << "\nTo: " << m.toid << "\nSubject: " << m.sub
        << "\nDate: Tue, 04 Mar 2014 09:05:07 +0000\n\n"
        << m.body << "\n\n";
  }
}

}  // namespace bench
