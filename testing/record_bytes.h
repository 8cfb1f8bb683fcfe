/*
 * Cuts fixed-size records out of a file's bytes and builds such images, with each offset written
 * out as a number. Record n, counted from 0, starts at n times the record size: 107 bytes for an
 * account, 389 for a message. The builders start from zero bytes, so a text shorter than its field
 * ends in the NUL at which the reader stops.
 */
#pragma once
// Reading record images in tests straight from their byte offsets, independently of the
// program's own record code.

#include <cstdint>
#include <map>
#include <string>

namespace testing_support {

// The text at `offset`: up to its NUL or `width` bytes.
inline std::string field(const std::string& image, std::size_t offset, std::size_t width) {
  // An offset past the end of the image throws; a field filled to its last byte has no NUL and is
  // kept whole.
  const std::string raw = image.substr(offset, width);
  return raw.substr(0, raw.find('\0'));
}

inline int le16(const std::string& image, std::size_t offset) {
  // Low byte first, and signed: 2C 01 is 300, FF FF is -1. Going through uint8_t keeps a byte
  // above 0x7F from spreading its sign over the other.
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(image[offset]) |
                                   static_cast<std::uint8_t>(image[offset + 1]) << 8);
}

struct Account {
  std::string fname, lname, city, email, pass;
  int ch;
};

inline Account account_at(const std::string& file, int n) {
  const std::string r = file.substr(107 * n, 107);
  return {field(r, 0, 20),  field(r, 20, 20), field(r, 40, 15),
          field(r, 55, 30), field(r, 85, 20), le16(r, 105)};
}

struct Message {
  int id;
  std::string toid, frmid, sub, body, mdate;
};

inline Message message_at(const std::string& file, int n) {
  // The texts end at 112 + 255 = 367, and the last 22 bytes make up 389. Those are taken raw, so
  // zero bytes in them stay in mdate.
  const std::string r = file.substr(389 * n, 389);
  return {le16(r, 0),       field(r, 2, 30),    field(r, 32, 30),
          field(r, 62, 50), field(r, 112, 255), r.substr(367, 22)};
}

// How many records of each subject a mailbox holds.
inline std::map<std::string, int> subject_counts(const std::string& mailbox) {
  std::map<std::string, int> counts;
  // The division drops an incomplete record at the end: 400 bytes count as one.
  for (int n = 0; n < static_cast<int>(mailbox.size() / 389); ++n)
    ++counts[message_at(mailbox, n).sub];
  return counts;
}

// How many records of each address an account file holds.
inline std::map<std::string, int> address_counts(const std::string& accounts) {
  std::map<std::string, int> counts;
  for (int n = 0; n < static_cast<int>(accounts.size() / 107); ++n)
    ++counts[account_at(accounts, n).email];
  return counts;
}

}  // namespace testing_support

namespace testing_support {

// Replaces as many bytes as it writes, so the image keeps its size while the text fits inside it.
// Nothing is cut to a field's width: a longer text runs on into the next field.
inline void put_text(std::string& image, std::size_t offset, const std::string& text) {
  image.replace(offset, text.size(), text);
}

inline std::string account_image(const std::string& fname, const std::string& lname,
                                 const std::string& email, const std::string& pass) {
  std::string r(107, '\0');
  put_text(r, 0, fname);
  put_text(r, 20, lname);
  put_text(r, 40, "City");
  put_text(r, 55, email);
  put_text(r, 85, pass);
  return r;
}

inline std::string message_image(int id, const std::string& toid, const std::string& frmid,
                                 const std::string& sub, const std::string& body,
                                 const std::string& mdate = "Tue Mar 04 09:05:07 20") {
  std::string r(389, '\0');
  r[0] = static_cast<char>(id & 0xFF);
  r[1] = static_cast<char>((id >> 8) & 0xFF);
  put_text(r, 2, toid);
  put_text(r, 32, frmid);
  put_text(r, 62, sub);
  put_text(r, 112, body);
  // The last field is cut to 22 bytes, since a longer text would make the record grow past 389.
  put_text(r, 367, mdate.substr(0, 22));
  return r;
}

}  // namespace testing_support
