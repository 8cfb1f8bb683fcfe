#pragma once
// The requests a client sends the folder service, and its answers, over a stream socket. Each
// frame is a 32-bit little-endian length, then that many bytes: a kind byte and its fields,
// each read back with its length checked:
//
//   text    16-bit little-endian length, then the bytes (at most the reader's limit)
//   image   a record image of its fixed size (107 bytes an account, 389 a message)
//   u8, u32 one byte; four bytes little-endian (i32 the same four bytes, signed)
//   i64     eight bytes little-endian, signed
//   status  u8 (0 success, 1 error, 2 not found), then its sentence as text
//
//   request            fields                      answer
//   kHello             u32 version                 kDone: status (an error: the versions
//                                                  differ, or the service cannot serve)
//   kTag               text client address         kDone: status (front ends only)
//   kSignIn            text id, text password      perhaps kWaiting: u32 ms first, then
//                                                  kSignedIn: u8 who (sign_in_code), account
//                                                  image, status (why the limits refused)
//   kSignOut           -                           kDone
//   kFindAccount       text address                kFound: u8 found, account image
//   kStanding          text address                kStandingIs: u8 (standing_code)
//   kRegister          account image               kRegistered: status account, status welcome
//   kDeliver           text recipient, text inbox, kDone: status
//                      message
//   kKeepSent          -                           kDone: status
//   kScanMessages      text mailbox                kRecords: images ... then kEnd: u8 opened
//   kDeleteMessages    text mailbox, i32 id,       kDone: status (not found: the account
//                      u32 n, n i64 digests of     no longer exists)
//                      the listed records of the
//                      id (at most kMaxDigests)
//   kRemoveAccount     text address                kRemoved: status account, status mail
//   kScanAccounts      -                           kRecords: images ... then kEnd: u8 opened
//   kReadMailbox       text mailbox                kMailboxIs: status, i64 modification time
//                                                  (seconds since the epoch), i64 records to
//                                                  come; after a success
//                                                  kRecords: images ... then kDone: status
//   kCheck             u8 repair                   kReport: text bytes ... then kChecked:
//                                                  u8 exit status (0, 1, 2), status (why 2)
//
// The first frame must be kHello. A frame that breaks these rules ends the conversation: the
// service closes it, the client's requests fail from then on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "rules/address.h"
#include "rules/sign_in.h"

namespace folder::wire {

using base::Status;

// Raised whenever a frame changes meaning, so that a client and a service of different
// builds refuse each other at once.
inline constexpr std::uint32_t kVersion = 3;

enum class Kind : std::uint8_t {
  kSignIn = 1,
  kSignOut,
  kFindAccount,
  kStanding,
  kRegister,
  kDeliver,
  kKeepSent,
  kScanMessages,
  kDeleteMessages,
  kRemoveAccount,
  kScanAccounts,
  kReadMailbox,
  kHello,
  kTag,
  kCheck,
  // answers
  kSignedIn = 100,
  kDone,
  kFound,
  kRecords,
  kEnd,
  kRemoved,
  kStandingIs,
  kMailboxIs,
  kWaiting,
  kRegistered,
  kReport,
  kChecked,
};

// The codes of a sign-in's verdict and of an address's standing on the wire; nullopt for a
// code that is none.
std::uint8_t sign_in_code(rules::SignIn who);
std::optional<rules::SignIn> sign_in_of(std::uint8_t code);
std::uint8_t standing_code(rules::AddressStanding standing);
std::optional<rules::AddressStanding> standing_of(std::uint8_t code);

// The largest frame either side sends (records come in frames of kRecordsPerFrame).
inline constexpr std::size_t kMaxFrame = 1 << 20;
// Ids, passwords, addresses and mailbox names are all shorter; a status's sentence is longer.
inline constexpr std::size_t kMaxName = 255;
inline constexpr std::size_t kMaxSentence = 4096;
// A delete names at most this many listed records (of one id), well inside a frame.
inline constexpr std::size_t kMaxDigests = 65536;
// Records are sent in frames of at most this many bytes of images.
inline constexpr std::size_t kRecordsPerFrame = 64 * 1024;

class Writer {
 public:
  explicit Writer(Kind kind) : bytes_{static_cast<std::uint8_t>(kind)} {}
  Writer& u8(std::uint8_t value);
  Writer& i32(std::int32_t value);
  Writer& u32(std::uint32_t value);
  Writer& i64(std::int64_t value);
  Writer& text(std::string_view value);  // cut to kMaxSentence
  Writer& image(std::span<const std::uint8_t> value);
  Writer& status(const Status& value);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Reads the fields of one frame in order. A read past the end, or a text longer than its
// limit, marks the frame broken; the values read after that are empty.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> frame)
      : frame_(frame), at_(frame.empty() ? 0 : 1) {}
  Kind kind() const { return frame_.empty() ? Kind{} : static_cast<Kind>(frame_[0]); }
  std::uint8_t u8();
  std::int32_t i32();
  std::uint32_t u32();
  std::int64_t i64();
  std::string text(std::size_t limit = kMaxName);
  std::span<const std::uint8_t> image(std::size_t size);
  Status status();
  // The bytes not read yet.
  std::span<const std::uint8_t> rest();
  // True when every field was there and nothing is left over.
  bool whole() const { return !broken_ && at_ == frame_.size(); }

 private:
  std::span<const std::uint8_t> take(std::size_t n);

  std::span<const std::uint8_t> frame_;
  std::size_t at_;
  bool broken_ = false;
};

Status send_frame(int fd, const Writer& frame);
// The next frame's bytes, kind first; an error when the peer has gone or the length is not
// that of a frame.
Status receive_frame(int fd, std::vector<std::uint8_t>* frame);

}  // namespace folder::wire
