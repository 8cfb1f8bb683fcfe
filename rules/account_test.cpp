/*
 * Pins the 107-byte image of an account record from both sides: a filled record is encoded and
 * compared with bytes placed by hand, hand-placed bytes are decoded and encoded again, and bytes
 * without a terminator are decoded. Offsets are plain numbers here, so a field that moves or
 * changes width fails a test.
 */
#include "rules/account.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace rules {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lays text into a hand-made image at an offset taken from the record's table.
void lay(Bytes& image, std::size_t offset, const std::string& text) {
  // Copies no terminator: the zero-filled image supplies it. Nothing checks that the text fits
  // behind the offset.
  std::memcpy(image.data() + offset, text.data(), text.size());
}

Account sample() {
  Account s;
  // Bytes after each terminator must not reach the image.
  for (char* field : {s.fname, s.lname, s.city, s.pass}) std::memset(field, 'x', 15);
  std::memset(s.email, 'x', sizeof s.email);
  std::strcpy(s.fname, "Ann");
  std::strcpy(s.lname, "Lee");
  std::strcpy(s.city, "Paris");
  std::strcpy(s.email, "ann.lee@home");
  std::strcpy(s.pass, "p w\x01");
  s.ch = 0x0102;
  return s;
}

TEST(AccountRecord, ImageIsLaidOutFieldByField) {
  Bytes expected(107, 0);
  lay(expected, 0, "Ann");
  lay(expected, 20, "Lee");
  lay(expected, 40, "Paris");
  lay(expected, 55, "ann.lee@home");
  lay(expected, 85, "p w\x01");
  // The low byte comes first: 0x0102 gives 0x02 at 105 and 0x01 at 106.
  expected[105] = 0x02;
  expected[106] = 0x01;
  auto image = sample().image();
  EXPECT_EQ(Bytes(image.begin(), image.end()), expected);
}

TEST(AccountRecord, FromImageReadsEveryField) {
  Bytes image(107, 0);
  lay(image, 0, "Bo");
  lay(image, 20, "Ek");
  lay(image, 40, "Oslo");
  lay(image, 55, "bo@ek.no");
  lay(image, 85, "secret");
  // Low byte first again, 0xfffe, which is -2 as a signed 16-bit number.
  image[105] = 0xfe;
  image[106] = 0xff;
  Account s = Account::from_image(std::span<const std::uint8_t, 107>(image.data(), 107));
  EXPECT_STREQ(s.retfname(), "Bo");
  EXPECT_STREQ(s.retlname(), "Ek");
  EXPECT_STREQ(s.city, "Oslo");
  EXPECT_STREQ(s.reteid(), "bo@ek.no");
  EXPECT_STREQ(s.retemailid(), "bo@ek.no");
  EXPECT_STREQ(s.retpass(), "secret");
  EXPECT_EQ(s.ch, -2);
  auto again = s.image();
  EXPECT_EQ(Bytes(again.begin(), again.end()), image);
}

// A file written elsewhere may hold any bytes; every field must still end inside its width.
TEST(AccountRecord, FieldsWithoutTerminatorEndInsideTheirWidth) {
  Bytes image(107, 0xff);
  Account s = Account::from_image(std::span<const std::uint8_t, 107>(image.data(), 107));
  // A field 20 bytes wide keeps 19 characters and gives its last byte to the terminator.
  EXPECT_EQ(std::strlen(s.fname), 19u);
  EXPECT_EQ(std::strlen(s.lname), 19u);
  EXPECT_EQ(std::strlen(s.city), 14u);
  EXPECT_EQ(std::strlen(s.email), 29u);
  EXPECT_EQ(std::strlen(s.pass), 19u);
  // Only the last byte is given up; the cast keeps a signed char from comparing as -1.
  EXPECT_EQ(static_cast<unsigned char>(s.email[28]), 0xffu);
}

}  // namespace
}  // namespace rules
