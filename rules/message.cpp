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

namespace {

// One step of the digest: for a fixed state a different word gives a different state, and for a
// fixed word a different state does too, so a change of any one word reaches the end.
std::uint64_t digest_step(std::uint64_t state, std::uint64_t word) {
  const std::uint64_t mixed = (state ^ word) * 0x9e3779b97f4a7c15u;
  return mixed << 27 | mixed >> 37;
}

}  // namespace

// Over the image as the record reads (what image() writes of from_image()): the folder
// service hands listings over in that form, and the rewrite digests the file's own bytes. A
// listing digests every record it shows, so the words go in four independent lanes.
Message::Digest Message::digest_of(std::span<const std::uint8_t, kImageSize> image) {
  std::array<std::uint8_t, kImageSize + 3> plain{};  // whole words, the last padded with zeros
  std::memcpy(plain.data(), image.data(), kImageSize);
  const auto keep = [&](Field field, std::size_t longest) {
    const void* end = std::memchr(plain.data() + field.offset, 0, longest);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - plain.data()) -
                  field.offset
            : longest;
    std::memset(plain.data() + field.offset + length, 0, field.size - length);
  };
  for (const Field field : {kToid, kFrmid, kSub, kBody}) keep(field, field.size - 1);
  keep(kMdate, kMdate.size);
  constexpr std::size_t kWords = plain.size() / 8;
  static_assert(kWords == 49 && plain.size() % 8 == 0);
  std::uint64_t lane[4] = {0xcbf29ce484222325u, 1, 2, 3};
  std::uint64_t word;
  for (std::size_t i = 0; i + 4 <= kWords; i += 4)
    for (std::size_t k = 0; k < 4; ++k) {
      std::memcpy(&word, plain.data() + 8 * (i + k), sizeof word);
      lane[k] = digest_step(lane[k], word);
    }
  std::memcpy(&word, plain.data() + 8 * (kWords - 1), sizeof word);
  std::uint64_t digest = digest_step(lane[0], word);
  for (std::size_t k = 1; k < 4; ++k) digest = digest_step(digest, lane[k]);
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
