#include "rules/message.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "files/coding.h"
#include "files/fixed_text.h"
#include "rules/date_text.h"

namespace rules {
namespace {

using files::Field;
using files::Terminator;

constexpr Field kMsgid = Message::kMsgid;
constexpr Field kToid = Message::kToid;
constexpr Field kFrmid = Message::kFrmid;
constexpr Field kSub = Message::kSub;
constexpr Field kBody = Message::kBody;
constexpr Field kMdate = Message::kMdate;
static_assert(sizeof(Message::msgid) == kMsgid.size && sizeof(Message::toid) == kToid.size &&
              sizeof(Message::frmid) == kFrmid.size && sizeof(Message::sub) == kSub.size &&
              sizeof(Message::body) == kBody.size && sizeof(Message::mdate) == kMdate.size);
static_assert(kMdate.offset + kMdate.size == Message::kImageSize);

}  // namespace

std::array<std::uint8_t, Message::kImageSize> Message::image() const {
  std::array<std::uint8_t, kImageSize> out{};
  files::put_fixed16(out, kMsgid, msgid);
  files::put_text(out, kToid, toid, Terminator::kRequired);
  files::put_text(out, kFrmid, frmid, Terminator::kRequired);
  files::put_text(out, kSub, sub, Terminator::kRequired);
  files::put_text(out, kBody, body, Terminator::kRequired);
  files::put_text(out, kMdate, mdate, Terminator::kOptional);
  return out;
}

int Message::id_in(std::span<const std::uint8_t, kImageSize> image) {
  return files::get_fixed16(image, kMsgid);
}

// Over the image as the record reads (what image() writes of from_image()): the folder
// service hands listings over in that form, and the rewrite digests the file's own bytes.
Message::Digest Message::digest_of(std::span<const std::uint8_t, kImageSize> image) {
  std::array<std::uint8_t, kImageSize> plain{};
  const auto keep = [&](Field field, std::size_t longest) {
    const auto* text = image.data() + field.offset;
    const auto* end = std::find(text, text + longest, std::uint8_t{0});
    std::copy(text, end, plain.begin() + static_cast<std::ptrdiff_t>(field.offset));
  };
  std::copy_n(image.begin(), kMsgid.size, plain.begin());  // the id: two bytes, no terminator
  for (const Field field : {kToid, kFrmid, kSub, kBody}) keep(field, field.size - 1);
  keep(kMdate, kMdate.size);
  Digest digest = 0xcbf29ce484222325u;  // FNV-1a
  for (const std::uint8_t byte : plain) digest = (digest ^ byte) * 0x100000001b3u;
  return digest;
}

Message Message::from_image(std::span<const std::uint8_t, kImageSize> image) {
  Message record;
  record.msgid = files::get_fixed16(image, kMsgid);
  files::get_text(record.toid, image, kToid, Terminator::kRequired);
  files::get_text(record.frmid, image, kFrmid, Terminator::kRequired);
  files::get_text(record.sub, image, kSub, Terminator::kRequired);
  files::get_text(record.body, image, kBody, Terminator::kRequired);
  files::get_text(record.mdate, image, kMdate, Terminator::kOptional);
  return record;
}

std::string Message::date_text() const { return std::string(mdate, strnlen(mdate, sizeof mdate)); }

void Message::stamp(const std::tm& now) {
  const std::string text = date_stamp(now);
  std::memcpy(mdate, text.data(), sizeof mdate);  // the stamp is never shorter than 25 characters
}

}  // namespace rules
