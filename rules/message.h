#pragma once
// The message record: one message in a mailbox file. Its file image is 389 bytes, byte-packed,
// never rounded up:
//
//   offset  size  field
//        0     2  msgid   signed 16 bits, little-endian
//        2    30  toid    recipient as typed, NUL-terminated
//       32    30  frmid   sender's mailbox owner (kWelcomeSender for the welcome message)
//       62    50  sub     subject, NUL-terminated
//      112   255  msg     body, NUL-terminated; may hold newlines and tabs
//      367    22  mdate   the first 22 characters of the date stamp: no terminator
//
// Bytes after a terminator carry no meaning; the image writes them as zeros. The body's member
// is called `body`: the record calls the field `msg`, which in the screens' class msg would
// hide the class's own name from its members.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>

#include "files/coding.h"

namespace rules {

struct Message {
  static constexpr std::size_t kImageSize = 389;
  static constexpr files::Field kMsgid{0, 2};
  static constexpr files::Field kToid{2, 30};
  static constexpr files::Field kFrmid{32, 30};
  static constexpr files::Field kSub{62, 50};
  static constexpr files::Field kBody{112, 255};
  static constexpr files::Field kMdate{367, 22};
  // The text fields that hold a terminator within their width (mdate is full by design).
  static constexpr std::array<files::NamedField, 4> kTextFields{
      {{"recipient", kToid}, {"sender", kFrmid}, {"subject", kSub}, {"body", kBody}}};

  void setmsgid(int i) { msgid = static_cast<std::int16_t>(i); }
  int retimsgid() const { return msgid; }

  std::array<std::uint8_t, kImageSize> image() const;
  // Any bytes are accepted: a text field other than mdate without a terminator inside its
  // width gets one in its last byte; mdate is taken as it is.
  static Message from_image(std::span<const std::uint8_t, kImageSize> image);
  // The id alone, read from an image without decoding the rest.
  static int id_in(std::span<const std::uint8_t, kImageSize> image);
  // A 64-bit digest of the record as it reads (bytes after a terminator aside), by which a
  // delete knows the records a listing showed: equal records have equal digests, and two
  // different records of one mailbox sharing an id and a digest by chance is far beyond any
  // mailbox's size.
  using Digest = std::uint64_t;
  static Digest digest_of(std::span<const std::uint8_t, kImageSize> image);

  // mdate up to a NUL, at most its 22 characters.
  std::string date_text() const;
  // Stamps mdate with the first 22 characters of date_stamp(now) (rules/date_text.h), e.g.
  // "Tue Mar 04 09:05:07 20". Nothing else changes.
  void stamp(const std::tm& now);

  std::int16_t msgid{};
  char toid[30]{};
  char frmid[30]{};
  char sub[50]{};
  char body[255]{};
  char mdate[22]{};
};

}  // namespace rules
