#include "rules/account_file.h"

#include <algorithm>
#include <string>

#include "rules/names.h"

namespace rules {
namespace {

Account decode(std::span<const std::uint8_t> image) {
  return Account::from_image(image.first<Account::kImageSize>());
}

// Whether the text a record holds in `field` (as decoding reads it: up to a NUL, at most the
// width less one) is `text`, by the rule of same_address. The text's end is looked at first,
// so most records are passed over after one byte.
bool holds(std::span<const std::uint8_t> field, std::string_view text) {
  if (text.size() >= field.size()) return false;
  // A field without a terminator reads as its width less one, whatever its last byte.
  if (field[text.size()] != 0 && text.size() + 1 != field.size()) return false;
  return same_address({reinterpret_cast<const char*>(field.data()), text.size()}, text);
}

bool holds_address(std::span<const std::uint8_t> image, std::string_view address) {
  return holds(Account::email_field(image.first<Account::kImageSize>()), address);
}

// Decodes into `into` the first record whose image satisfies `matches`. A missing account file
// holds no account; one that cannot be read is an error.
template <typename Matches>
files::Status find_first(Account& into, Matches matches, bool* found) {
  constexpr std::size_t size = Account::kImageSize;
  *found = false;
  const files::Status scanned =
      files::scan_record_blocks(kAccountFile, size, [&](std::span<const std::uint8_t> records) {
        for (std::size_t at = 0; at < records.size() && !*found; at += size) {
          const auto image = records.subspan(at, size);
          *found = matches(image);
          if (*found) into = decode(image);
        }
        return *found ? files::ScanStep::kStop : files::ScanStep::kContinue;
      });
  return scanned.is_not_found() ? files::Status::success() : scanned;
}

// The same for the first record that holds the address and satisfies `also`, faster: the scan
// of a block looks at one byte a record, where the address's terminator would stand, and
// compares the address only where that byte is one (holds() then checks the rest).
template <typename Also>
files::Status find_first_of_address(Account& into, std::string_view address, Also also,
                                    bool* found) {
  constexpr std::size_t size = Account::kImageSize;
  constexpr std::size_t width = sizeof into.email;
  // No field can hold it; the file is still read, so that one unreadable is told.
  if (address.size() >= width)
    return find_first(
        into, [](auto) { return false; }, found);
  // A field without a terminator reads as its width less one: any last byte will do.
  const bool any_end = address.size() + 1 == width;
  const std::size_t end_at = Account::kEmailOffset + address.size();
  *found = false;
  const files::Status scanned =
      files::scan_record_blocks(kAccountFile, size, [&](std::span<const std::uint8_t> records) {
        const std::uint8_t* ends = records.data() + end_at;
        for (std::size_t at = 0; at < records.size(); at += size) {
          if (ends[at] != 0 && !any_end) continue;
          const auto image = records.subspan(at, size);
          if (holds_address(image, address) && also(image)) {
            into = decode(image);
            *found = true;
            return files::ScanStep::kStop;
          }
        }
        return files::ScanStep::kContinue;
      });
  return scanned.is_not_found() ? files::Status::success() : scanned;
}

}  // namespace

files::Status append_account(const Account& record) {
  return files::append_record(kAccountFile, record.image());
}

bool scan_accounts(Account& into, const std::function<files::ScanStep(const Account&)>& visit) {
  return files::read_records(kAccountFile, Account::kImageSize, [&](auto image) {
    into = decode(image);
    return visit(into);
  });
}

files::Status check_account_file() {
  Account ignored;
  bool found = false;
  return find_first(
      ignored, [](auto) { return false; }, &found);
}

files::Status find_account(Account& into, std::string_view address, bool* found) {
  return find_first_of_address(
      into, address, [](auto) { return true; }, found);
}

bool find_account(Account& into, std::string_view address) {
  bool found = false;
  return find_account(into, address, &found).ok() && found;
}

files::Status find_signin(Account& into, std::string_view address, std::string_view password,
                          bool* found) {
  return find_first_of_address(
      into, address,
      [&](auto image) {
        return holds(Account::pass_field(image.template first<Account::kImageSize>()), password);
      },
      found);
}

bool shares_mailbox_name(std::string_view address) {
  const std::string with_s = "s" + std::string(address);
  const bool has_s = !address.empty() && (address[0] == 's' || address[0] == 'S');
  Account unused;
  bool found = false;
  return find_first(
             unused,
             [&](auto image) {
               return holds_address(image, with_s) ||
                      (has_s && holds_address(image, address.substr(1)));
             },
             &found)
             .ok() &&
         found;
}

bool find_signin(Account& into, std::string_view address, std::string_view password) {
  bool found = false;
  return find_signin(into, address, password, &found).ok() && found;
}

files::Status remove_account_records(std::string_view address) {
  return files::rewrite_records(kAccountFile, kAccountTemp, Account::kImageSize,
                                [&](auto image) { return !holds_address(image, address); });
}

}  // namespace rules
