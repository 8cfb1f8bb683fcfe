/*
 * Converts an account to and from its 107-byte file image one field at a time, so that struct
 * padding never reaches the file. Both directions use the same field constants, and the
 * compile-time checks tie those to the member arrays and to the offsets that undecoded lookups
 * use.
 */
#include "rules/account.h"

#include "files/coding.h"

namespace rules {
namespace {

using files::Field;
using files::Terminator;

constexpr Field kFname = Account::kFname;
constexpr Field kLname = Account::kLname;
constexpr Field kCity = Account::kCity;
constexpr Field kEmail = Account::kEmail;
constexpr Field kPass = Account::kPass;
constexpr Field kCh = Account::kCh;
static_assert(sizeof(Account::fname) == kFname.size && sizeof(Account::lname) == kLname.size &&
              sizeof(Account::city) == kCity.size && sizeof(Account::email) == kEmail.size &&
              sizeof(Account::pass) == kPass.size && sizeof(Account::ch) == kCh.size);
// The last field ends where the image does: 105 + 2 = 107.
static_assert(kCh.offset + kCh.size == Account::kImageSize);
// email_field and pass_field slice images by these separate offsets; if they drifted from the
// fields, lookups would compare the wrong bytes while decoding still worked.
static_assert(kEmail.offset == Account::kEmailOffset && kPass.offset == Account::kPassOffset);

}  // namespace

std::array<std::uint8_t, Account::kImageSize> Account::image() const {
  std::array<std::uint8_t, kImageSize> out{};
  files::put_text(out, kFname, fname, Terminator::kRequired);
  files::put_text(out, kLname, lname, Terminator::kRequired);
  files::put_text(out, kCity, city, Terminator::kRequired);
  files::put_text(out, kEmail, email, Terminator::kRequired);
  files::put_text(out, kPass, pass, Terminator::kRequired);
  files::put_fixed16(out, kCh, ch);
  return out;
}

Account Account::from_image(std::span<const std::uint8_t, kImageSize> image) {
  Account record;
  files::get_text(record.fname, image, kFname, Terminator::kRequired);
  files::get_text(record.lname, image, kLname, Terminator::kRequired);
  files::get_text(record.city, image, kCity, Terminator::kRequired);
  files::get_text(record.email, image, kEmail, Terminator::kRequired);
  files::get_text(record.pass, image, kPass, Terminator::kRequired);
  record.ch = files::get_fixed16(image, kCh);
  return record;
}

}  // namespace rules
