/*
 * Turns requests and answers into length-prefixed byte frames and back, and moves them over a
 * connected stream socket. A sender fills a Writer field by field and hands it to send_frame; the
 * other side gets the bytes from receive_frame and takes the fields through a Reader in the same
 * order, since nothing in a frame marks the type of a field. Failed reads collect in the Reader's
 * one broken flag, so a caller can read all the fields first and then ask whole() before using
 * them.
 */
#include "folder/wire.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace folder::wire {
namespace {

// Low byte first: 389 (0x185) in two bytes goes out as 85 01. At most 4 bytes, since shifting a
// 32-bit value by 32 or more is undefined.
void put_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t get_le(std::span<const std::uint8_t> in) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < in.size(); ++i) value |= std::uint32_t{in[i]} << (8 * i);
  return value;
}

Status failed(const char* what) { return Status::error(std::string("the folder service ") + what); }

// send may take only part of the bytes, so the loop goes on with the remainder. MSG_NOSIGNAL turns
// a vanished peer into an error return instead of a SIGPIPE, which by default ends the process.
Status write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed("cannot be reached");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return Status::success();
}

Status read_all(int fd, std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::recv(fd, bytes.data(), bytes.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    // recv gives 0 when the peer has closed its end, which is a failure here since bytes are still
    // due.
    if (n <= 0) return failed("has ended");
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return Status::success();
}

}  // namespace

Writer& Writer::u8(std::uint8_t value) {
  bytes_.push_back(value);
  return *this;
}

Writer& Writer::i32(std::int32_t value) {
  put_le(bytes_, static_cast<std::uint32_t>(value), 4);
  return *this;
}

Writer& Writer::u32(std::uint32_t value) {
  put_le(bytes_, value, 4);
  return *this;
}

Writer& Writer::i64(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  put_le(bytes_, static_cast<std::uint32_t>(bits), 4);
  put_le(bytes_, static_cast<std::uint32_t>(bits >> 32), 4);
  return *this;
}

Writer& Writer::text(std::string_view value) {
  // The cut to 4096 bytes also keeps the size within the 16-bit length.
  value = value.substr(0, kMaxSentence);
  put_le(bytes_, static_cast<std::uint32_t>(value.size()), 2);
  bytes_.insert(bytes_.end(), value.begin(), value.end());
  return *this;
}

Writer& Writer::image(std::span<const std::uint8_t> value) {
  bytes_.insert(bytes_.end(), value.begin(), value.end());
  return *this;
}

Writer& Writer::status(const Status& value) {
  u8(value.ok() ? 0 : value.is_not_found() ? 2 : 1);
  return text(value.message());
}

std::span<const std::uint8_t> Reader::take(std::size_t n) {
  // at_ never passes the end, so the subtraction cannot wrap, as at_ + n could for a huge n. Once
  // broken, the reader stays broken.
  if (broken_ || frame_.size() - at_ < n) {
    broken_ = true;
    return {};
  }
  const auto taken = frame_.subspan(at_, n);
  at_ += n;
  return taken;
}

std::uint8_t Reader::u8() {
  const auto b = take(1);
  return b.empty() ? 0 : b[0];
}

std::int32_t Reader::i32() {
  const auto b = take(4);
  return b.empty() ? 0 : static_cast<std::int32_t>(get_le(b));
}

std::uint32_t Reader::u32() {
  const auto b = take(4);
  return b.empty() ? 0 : get_le(b);
}

std::int64_t Reader::i64() {
  const auto b = take(8);
  if (b.empty()) return 0;
  return static_cast<std::int64_t>(std::uint64_t{get_le(b.first(4))} |
                                   std::uint64_t{get_le(b.subspan(4))} << 32);
}

std::string Reader::text(std::size_t limit) {
  const auto length = take(2);
  if (length.empty()) return {};
  const std::size_t size = get_le(length);
  if (size > limit) {
    broken_ = true;
    return {};
  }
  const auto b = take(size);
  return std::string(b.begin(), b.end());
}

std::span<const std::uint8_t> Reader::image(std::size_t size) { return take(size); }

Status Reader::status() {
  const std::uint8_t code = u8();
  std::string sentence = text(kMaxSentence);
  // A missing code reads as 0, a success, so the result counts only once whole() is true.
  if (code > 2) broken_ = true;
  if (code == 0) return Status::success();
  return code == 2 ? Status::not_found(std::move(sentence)) : Status::error(std::move(sentence));
}

std::span<const std::uint8_t> Reader::rest() { return take(frame_.size() - at_); }

Status send_frame(int fd, const Writer& frame) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(4 + frame.size());
  // The length leaves out its own four bytes: a bare kSignOut goes out as 01 00 00 00 02.
  put_le(bytes, static_cast<std::uint32_t>(frame.size()), 4);
  bytes.insert(bytes.end(), frame.bytes().begin(), frame.bytes().end());
  return write_all(fd, bytes);
}

Status receive_frame(int fd, std::vector<std::uint8_t>* frame) {
  std::uint8_t length[4];
  if (Status read = read_all(fd, length); !read.ok()) return read;
  const std::size_t size = get_le(length);
  // Checked before the resize, so a bad length cannot claim more than 1 MiB. Zero is refused
  // because a frame has at least its kind byte.
  if (size == 0 || size > kMaxFrame) return failed("answered out of turn");
  frame->resize(size);
  return read_all(fd, *frame);
}

std::uint8_t sign_in_code(rules::SignIn who) {
  switch (who) {
    case rules::SignIn::kRefused:
      return 0;
    case rules::SignIn::kUser:
      return 1;
    case rules::SignIn::kAdministrator:
      return 2;
    case rules::SignIn::kUnusable:
      return 3;
  }
  return 0;
}

// Searches through sign_in_code, so each number is written down once; a new verdict must join this
// list too, or its code reads as none.
std::optional<rules::SignIn> sign_in_of(std::uint8_t code) {
  for (const auto who : {rules::SignIn::kRefused, rules::SignIn::kUser,
                         rules::SignIn::kAdministrator, rules::SignIn::kUnusable})
    if (sign_in_code(who) == code) return who;
  return std::nullopt;
}

std::uint8_t standing_code(rules::AddressStanding standing) {
  switch (standing) {
    case rules::AddressStanding::kFree:
      return 0;
    case rules::AddressStanding::kRegistered:
      return 1;
    case rules::AddressStanding::kNotAvailable:
      return 2;
  }
  return 2;
}

std::optional<rules::AddressStanding> standing_of(std::uint8_t code) {
  for (const auto standing : {rules::AddressStanding::kFree, rules::AddressStanding::kRegistered,
                              rules::AddressStanding::kNotAvailable})
    if (standing_code(standing) == code) return standing;
  return std::nullopt;
}

}  // namespace folder::wire
