/*
 * Converts an account record between its in-memory fields and the fixed-size image kept on disk.
 * image and from_image go through the same Field constants, so each field is read back from where
 * it was written. The static assertions tie those constants to the arrays of the class and to the
 * size of the image, so a mismatch stops the build.
 */
#include "accounts/signiu.h"

#include "files/coding.h"

namespace accounts {
namespace {

using files::Field;
using files::Terminator;

constexpr Field kFname = signiu::kFname;
constexpr Field kLname = signiu::kLname;
constexpr Field kCity = signiu::kCity;
constexpr Field kEmail = signiu::kEmail;
constexpr Field kPass = signiu::kPass;
constexpr Field kCh = signiu::kCh;
// Each member must be exactly as wide as its place in the image; widening one side alone does not
// compile.
static_assert(sizeof(signiu::fname) == kFname.size && sizeof(signiu::lname) == kLname.size &&
              sizeof(signiu::city) == kCity.size && sizeof(signiu::email) == kEmail.size &&
              sizeof(signiu::pass) == kPass.size && sizeof(signiu::ch) == kCh.size);
// ch is the last field and ends the image, with no bytes left over behind it.
static_assert(kCh.offset + kCh.size == signiu::kImageSize);
// The two offsets declared separately for the address and the password must agree with the full
// field constants.
static_assert(kEmail.offset == signiu::kEmailOffset && kPass.offset == signiu::kPassOffset);

}  // namespace

std::array<std::uint8_t, signiu::kImageSize> signiu::image() const {
  // Zeroed first, so a byte that no call below writes is 0 and not indeterminate.
  std::array<std::uint8_t, kImageSize> out{};
  files::put_text(out, kFname, fname, Terminator::kRequired);
  files::put_text(out, kLname, lname, Terminator::kRequired);
  files::put_text(out, kCity, city, Terminator::kRequired);
  files::put_text(out, kEmail, email, Terminator::kRequired);
  files::put_text(out, kPass, pass, Terminator::kRequired);
  files::put_fixed16(out, kCh, ch);
  return out;
}

signiu signiu::from_image(std::span<const std::uint8_t, kImageSize> image) {
  signiu record;
  files::get_text(record.fname, image, kFname, Terminator::kRequired);
  files::get_text(record.lname, image, kLname, Terminator::kRequired);
  files::get_text(record.city, image, kCity, Terminator::kRequired);
  files::get_text(record.email, image, kEmail, Terminator::kRequired);
  files::get_text(record.pass, image, kPass, Terminator::kRequired);
  record.ch = files::get_fixed16(image, kCh);
  return record;
}

}  // namespace accounts
