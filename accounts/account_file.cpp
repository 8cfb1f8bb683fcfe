#include "accounts/account_file.h"

#include <algorithm>

namespace accounts {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

signiu decode(std::span<const std::uint8_t> image) {
  return signiu::from_image(image.first<signiu::kImageSize>());
}

}  // namespace

bool same_address(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return upper(x) == upper(y); });
}

files::Status append_account(const signiu& record) {
  return files::append_record(kAccountFile, record.image());
}

bool scan_accounts(signiu& into, const std::function<files::ScanStep(const signiu&)>& visit) {
  return files::read_records(kAccountFile, signiu::kImageSize, [&](auto image) {
    into = decode(image);
    return visit(into);
  });
}

bool find_account(signiu& into, std::string_view address) {
  bool found = false;
  scan_accounts(into, [&](const signiu& record) {
    found = same_address(record.email, address);
    return found ? files::ScanStep::kStop : files::ScanStep::kContinue;
  });
  return found;
}

files::Status remove_account_records(std::string_view address) {
  return files::rewrite_records(kAccountFile, kAccountTemp, signiu::kImageSize, [&](auto image) {
    return !same_address(decode(image).email, address);
  });
}

}  // namespace accounts
