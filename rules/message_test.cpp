/*
 * Checks the message record against its 389-byte image in both directions, then its digest, its
 * date stamp and the welcome message. Expected images are laid out by hand at literal offsets
 * instead of the constants in Message, so a shifted field in the record's own layout is caught.
 * Images start as a filled byte vector, lay writes texts into it, and as_image hands it to the
 * decoder.
 */
#include "rules/message.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "rules/date_text.h"
#include "rules/welcome.h"

namespace rules {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the text without a terminator and without a bounds check: offset plus length must lie
// within the image. The NUL after a text comes from the zeros the image was filled with.
void lay(Bytes& image, std::size_t offset, const std::string& text) {
  std::memcpy(image.data() + offset, text.data(), text.size());
}

// A view, not a copy: the vector must hold at least 389 bytes and outlive the span.
std::span<const std::uint8_t, 389> as_image(const Bytes& bytes) {
  return std::span<const std::uint8_t, 389>(bytes.data(), 389);
}

// Takes calendar values and shifts them to what std::tm holds: 2014 becomes 114 and March becomes
// 2. The weekday, 0 for Sunday, is not worked out from the date, so the caller must pass the right
// one.
std::tm at(int year, int month, int day, int wday, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_wday = wday;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  return t;
}

TEST(MessageRecord, ImageIsLaidOutFieldByField) {
  Message m;
  std::memset(m.body, 'x', sizeof m.body);  // bytes after a terminator must not reach the image
  m.setmsgid(300);
  std::strcpy(m.toid, "bo@ek.no");
  std::strcpy(m.frmid, "ann@x.y");
  std::strcpy(m.sub, "Hi");
  std::strcpy(m.body, "line\n\tnext");
  // The text fills all 22 bytes; strcpy would write its NUL past the end of mdate.
  std::memcpy(m.mdate, "Tue Mar 04 09:05:07 20", 22);

  Bytes expected(389, 0);
  expected[0] = 0x2c;  // 300 = 0x012c
  expected[1] = 0x01;
  lay(expected, 2, "bo@ek.no");
  lay(expected, 32, "ann@x.y");
  lay(expected, 62, "Hi");
  lay(expected, 112, "line\n\tnext");
  lay(expected, 367, "Tue Mar 04 09:05:07 20");
  auto image = m.image();
  EXPECT_EQ(Bytes(image.begin(), image.end()), expected);
}

TEST(MessageRecord, FromImageReadsEveryField) {
  Bytes image(389, 0);
  // Little-endian, so the two bytes make 0xfff0, which is -16 as a signed 16-bit number.
  image[0] = 0xf0;  // -16
  image[1] = 0xff;
  lay(image, 2, "to");
  lay(image, 32, "from");
  lay(image, 62, "subject");
  lay(image, 112, "body");
  lay(image, 367, "Sun Dec 31 23:59:59 19");
  Message m = Message::from_image(as_image(image));
  EXPECT_EQ(m.retimsgid(), -16);
  EXPECT_STREQ(m.toid, "to");
  EXPECT_STREQ(m.frmid, "from");
  EXPECT_STREQ(m.sub, "subject");
  EXPECT_STREQ(m.body, "body");
  EXPECT_EQ(m.date_text(), "Sun Dec 31 23:59:59 19");
  // The round trip gives back the same bytes only because the hand-made image has zeros after each
  // text.
  auto again = m.image();
  EXPECT_EQ(Bytes(again.begin(), again.end()), image);
}

TEST(MessageRecord, FieldsWithoutTerminatorEndInsideTheirWidth) {
  // No byte is zero, so a field that needs a terminator loses its last byte to one: 30 bytes leave
  // 29 characters. The date needs none and keeps all 22.
  Bytes image(389, 'z');
  Message m = Message::from_image(as_image(image));
  EXPECT_EQ(std::strlen(m.toid), 29u);
  EXPECT_EQ(std::strlen(m.frmid), 29u);
  EXPECT_EQ(std::strlen(m.sub), 49u);
  EXPECT_EQ(std::strlen(m.body), 254u);
  EXPECT_EQ(m.date_text(), std::string(22, 'z'));
}

// A listing through the folder service gets records as they read, the rewrite digests the
// file's own bytes: bytes after a terminator, or past a field's width, must not tell them
// apart, while any byte that is read must.
TEST(MessageRecord, TheDigestIsThatOfTheRecordAsItReads) {
  const struct {
    const char* what;
    Bytes raw;
  } cases[] = {
      {"every field full", Bytes(389, 'z')},
      {"junk after the terminators",
       [] {
         Bytes b(389, 'j');
         // Puts a NUL after 3, 4, 5, 6 and 7 characters of the five text fields. The 'j' bytes
         // behind each NUL are the junk the digest must pass over.
         for (const std::size_t end : {2 + 3, 32 + 4, 62 + 5, 112 + 6, 367 + 7}) b[end] = 0;
         return b;
       }()},
      {"an id of zero bytes, all else empty", Bytes(389, 0)},
  };
  for (const auto& c : cases) {
    // Decoding and encoding again clears the junk, which gives the form a listing hands over.
    const auto read = Message::from_image(as_image(c.raw)).image();
    EXPECT_EQ(Message::digest_of(as_image(c.raw)), Message::digest_of(read)) << c.what;
    // Read in every case: both bytes of the id, the first of the recipient, body and date.
    for (const std::size_t at :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{112}, std::size_t{367}}) {
      auto other = read;
      // Flips the lowest bit. In the all-zero image this turns an empty recipient into one of a
      // single character, so even there the change is one that is read.
      other[at] ^= 1;
      EXPECT_NE(Message::digest_of(read), Message::digest_of(other)) << c.what << ", byte " << at;
    }
  }
}

TEST(MessageRecord, DateTextEndsAtATerminator) {
  Message m;
  // Copied by length, because strcpy would stop at the NUL and leave the junk out.
  std::memcpy(m.mdate, "Mon\0junk", 8);
  EXPECT_EQ(m.date_text(), "Mon");
  EXPECT_EQ(Message{}.date_text(), "");
}

TEST(MessageRecord, StampKeepsTheFirst22CharactersOnly) {
  struct Case {
    std::tm time;
    const char* mdate;
  };
  // The cut falls inside the year: "2014" and "2021" both leave "20", so the century is all that a
  // stored date tells of its year.
  const Case cases[] = {
      {at(2014, 3, 4, 2, 9, 5, 7), "Tue Mar 04 09:05:07 20"},
      {at(2021, 6, 9, 3, 0, 0, 0), "Wed Jun 09 00:00:00 20"},
      {at(1999, 12, 31, 5, 23, 59, 59), "Fri Dec 31 23:59:59 19"},
      {at(2000, 1, 1, 6, 12, 30, 45), "Sat Jan 01 12:30:45 20"},
      {at(2023, 10, 15, 0, 7, 8, 9), "Sun Oct 15 07:08:09 20"},
  };
  for (const Case& c : cases) {
    Message m;
    std::strcpy(m.sub, "kept");
    m.stamp(c.time);
    EXPECT_EQ(std::string(m.mdate, 22), c.mdate);
    EXPECT_STREQ(m.sub, "kept") << c.mdate;
    auto image = m.image();
    EXPECT_EQ(std::string(image.begin() + 367, image.end()), c.mdate) << "no terminator";
    // The whole stamp: the year's last digits and the line end too.
    const std::string whole = date_stamp(c.time);
    EXPECT_EQ(whole.substr(0, 22), c.mdate);
    // 22 characters kept, 2 more digits of the year and the line end make 25.
    EXPECT_EQ(whole.size(), 25u) << whole;
    EXPECT_TRUE(whole.ends_with("\n")) << whole;
  }
}

TEST(MessageRecord, WelcomeMessage) {
  Message m = welcome_message("Ann Lee", at(2014, 3, 4, 2, 9, 5, 7));
  EXPECT_EQ(m.retimsgid(), 1);
  EXPECT_STREQ(m.frmid, "Administrator");
  EXPECT_STREQ(m.sub, "WELCOME");
  EXPECT_STREQ(m.body,
               "\n\n\tWELCOME TO ZJ MAIL SERVER.\n"
               "\n\tWelcome Mr/Mrs: Ann Lee"
               ".\n\tThank you for using ZJ MAIL SERVER.\n\n\tThanks\n\n\tTORVEN MIRDAL");
  // 111 characters of fixed text and the 7 of "Ann Lee".
  EXPECT_EQ(std::strlen(m.body), 111u + 7u);
  EXPECT_EQ(m.date_text(), "Tue Mar 04 09:05:07 20");

  std::strcpy(m.toid, "last@recipient");
  make_welcome(m, "Bo");
  EXPECT_STREQ(m.toid, "last@recipient") << "the recipient is left as it was";
}

// A name longer than the whole body must be cut so that 254 characters and the terminator fill the
// 255 bytes.
TEST(MessageRecord, WelcomeBodyNeverOverrunsItsField) {
  Message m;
  make_welcome(m, std::string(300, 'N'));
  EXPECT_EQ(std::strlen(m.body), 254u);
}

}  // namespace
}  // namespace rules
