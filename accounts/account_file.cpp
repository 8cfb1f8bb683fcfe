/*
 * Reads, searches, extends and rewrites the account file, whose records are images of
 * signiu::kImageSize bytes each. Both lookups go through find_first, which compares fields on the
 * raw image and decodes just the record that matched. A scan instead decodes each record it reads
 * before handing it to the visitor. Addresses are compared by same_address throughout, so
 * searching and removing agree on which records belong to an address.
 */
#include "accounts/account_file.h"

#include <algorithm>
#include <string>

#include "files/dir_lock.h"

namespace accounts {
namespace {

// Covers ASCII letters without asking the locale: 'q' becomes 'Q', while digits, '@' and bytes
// above 127 pass unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

signiu decode(std::span<const std::uint8_t> image) {
  return signiu::from_image(image.first<signiu::kImageSize>());
}

std::string_view email_of(std::span<const std::uint8_t> image) {
  return signiu::email_in(image.first<signiu::kImageSize>());
}

// Decodes into `into` the first record whose image satisfies `matches`.
template <typename Matches>
bool find_first(signiu& into, Matches matches) {
  bool found = false;
  files::read_records(kAccountFile, signiu::kImageSize, [&](std::span<const std::uint8_t> image) {
    found = matches(image);
    // The scan stops at the first hit, so `into` is written at most once and keeps its old content
    // when nothing matches.
    if (found) into = decode(image);
    return found ? files::ScanStep::kStop : files::ScanStep::kContinue;
  });
  return found;
}

}  // namespace

bool same_address(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return upper(x) == upper(y); });
}

files::Status append_account(const signiu& record) {
  return files::append_record(kAccountFile, record.image());
}

files::Status register_account(const signiu& record) {
  // The lookup and the append share one lock, so no other holder of it can add the same address
  // between them.
  return files::with_dir_lock([&] {
    signiu existing;
    if (find_account(existing, record.email))
      return files::Status::error(std::string("the address ") + record.email +
                                  " was registered meanwhile");
    return append_account(record);
  });
}

bool scan_accounts(signiu& into, const std::function<files::ScanStep(const signiu&)>& visit) {
  return files::read_records(kAccountFile, signiu::kImageSize, [&](auto image) {
    // Each record overwrites `into`, so a visitor that needs an earlier one must copy it.
    into = decode(image);
    return visit(into);
  });
}

bool find_account(signiu& into, std::string_view address) {
  return find_first(into, [&](auto image) { return same_address(email_of(image), address); });
}

bool find_signin(signiu& into, std::string_view address, std::string_view password) {
  return find_first(into, [&](auto image) {
    return same_address(email_of(image), address) &&
           same_address(signiu::pass_in(image.template first<signiu::kImageSize>()), password);
  });
}

files::Status remove_account_records(std::string_view address) {
  return files::rewrite_records(kAccountFile, kAccountTemp, signiu::kImageSize, [&](auto image) {
    // True keeps a record. Every record of the address is dropped, in any letter case, duplicates
    // included.
    return !same_address(email_of(image), address);
  });
}

}  // namespace accounts
