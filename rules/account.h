#pragma once
// The account record: one registered user. Its file image is 107 bytes, byte-packed:
//
//   offset  size  field
//        0    20  fname   first name, NUL-terminated
//       20    20  lname   last name, NUL-terminated
//       40    15  city    NUL-terminated
//       55    30  email   the address: the account's key and its mailbox names
//       85    20  pass    password as typed, NUL-terminated
//      105     2  ch      no meaning; signed 16 bits, little-endian, written as 0
//
// Bytes after a terminator carry no meaning; the image writes them as zeros.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "files/coding.h"

namespace rules {

struct Account {
  static constexpr std::size_t kImageSize = 107;
  static constexpr files::Field kFname{0, 20};
  static constexpr files::Field kLname{20, 20};
  static constexpr files::Field kCity{40, 15};
  static constexpr files::Field kEmail{55, 30};
  static constexpr files::Field kPass{85, 20};
  static constexpr files::Field kCh{105, 2};
  // The text fields in image order; each holds a terminator within its width.
  static constexpr std::array<files::NamedField, 5> kTextFields{{{"first name", kFname},
                                                                 {"last name", kLname},
                                                                 {"city", kCity},
                                                                 {"address", kEmail},
                                                                 {"password", kPass}}};

  const char* retfname() const { return fname; }
  const char* retlname() const { return lname; }
  const char* reteid() const { return email; }
  const char* retemailid() const { return email; }
  const char* retpass() const { return pass; }

  std::array<std::uint8_t, kImageSize> image() const;
  // Any bytes are accepted: a text field without a terminator inside its width gets one in
  // its last byte, so every field reads as text of at most its width - 1 characters.
  static Account from_image(std::span<const std::uint8_t, kImageSize> image);
  // The bytes of the address and the password fields where they stand in an image, for
  // lookups that compare without decoding the record.
  // Inline: scans apply them to every record.
  static constexpr std::size_t kEmailOffset = 55;
  static constexpr std::size_t kPassOffset = 85;
  static std::span<const std::uint8_t> email_field(
      std::span<const std::uint8_t, kImageSize> image) {
    return image.subspan(kEmailOffset, sizeof email);
  }
  static std::span<const std::uint8_t> pass_field(std::span<const std::uint8_t, kImageSize> image) {
    return image.subspan(kPassOffset, sizeof pass);
  }

  char fname[20]{};
  char lname[20]{};
  char city[15]{};
  char email[30]{};
  char pass[20]{};
  std::int16_t ch{};
};

}  // namespace rules
