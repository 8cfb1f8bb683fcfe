#include "mail/msg.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/globals.h"
#include "files/coding.h"
#include "files/fixed_text.h"
#include "mail/clock.h"

namespace mail {
namespace {

using files::Field;
using files::Terminator;

constexpr Field kMsgid = msg::kMsgid;
constexpr Field kToid = msg::kToid;
constexpr Field kFrmid = msg::kFrmid;
constexpr Field kSub = msg::kSub;
constexpr Field kBody = msg::kBody;
constexpr Field kMdate = msg::kMdate;
static_assert(sizeof(msg::msgid) == kMsgid.size && sizeof(msg::toid) == kToid.size &&
              sizeof(msg::frmid) == kFrmid.size && sizeof(msg::sub) == kSub.size &&
              sizeof(msg::body) == kBody.size && sizeof(msg::mdate) == kMdate.size);
static_assert(kMdate.offset + kMdate.size == msg::kImageSize);

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
const char* name_at(const char* const (&names)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "???";
}

}  // namespace

std::array<std::uint8_t, msg::kImageSize> msg::image() const {
  std::array<std::uint8_t, kImageSize> out{};
  files::put_fixed16(out, kMsgid, msgid);
  files::put_text(out, kToid, toid, Terminator::kRequired);
  files::put_text(out, kFrmid, frmid, Terminator::kRequired);
  files::put_text(out, kSub, sub, Terminator::kRequired);
  files::put_text(out, kBody, body, Terminator::kRequired);
  files::put_text(out, kMdate, mdate, Terminator::kOptional);
  return out;
}

int msg::id_in(std::span<const std::uint8_t, kImageSize> image) {
  return files::get_fixed16(image, kMsgid);
}

msg msg::from_image(std::span<const std::uint8_t, kImageSize> image) {
  msg record;
  record.msgid = files::get_fixed16(image, kMsgid);
  files::get_text(record.toid, image, kToid, Terminator::kRequired);
  files::get_text(record.frmid, image, kFrmid, Terminator::kRequired);
  files::get_text(record.sub, image, kSub, Terminator::kRequired);
  files::get_text(record.body, image, kBody, Terminator::kRequired);
  files::get_text(record.mdate, image, kMdate, Terminator::kOptional);
  return record;
}

std::string msg::date_text() const { return std::string(mdate, strnlen(mdate, sizeof mdate)); }

void msg::gettime() {
  std::tm now = local_now();
  // The whole text stays for app::g.date, which points at the last one made.
  static char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%s %s %02d %02d:%02d:%02d %4d\n", name_at(kDays, now.tm_wday),
                name_at(kMonths, now.tm_mon), now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec,
                now.tm_year + 1900);
  std::memcpy(mdate, stamp, sizeof mdate);  // the stamp is never shorter than 25 characters
  app::g.date = stamp;
}

void msg::setdefaultmsg(const char* n) {
  assert(n != nullptr);
  std::string text = "\n\n\tWELCOME TO ZJ MAIL SERVER.\n";
  text += "\n\tWelcome Mr/Mrs: ";
  text += n;
  text += ".\n\tThank you for using ZJ MAIL SERVER.\n\n\tThanks\n\n\tTORVEN MIRDAL";
  setmsgid(1);
  files::set_text(frmid, "Administrator");
  files::set_text(sub, "WELCOME");
  files::set_text(body, text);
  gettime();
}

}  // namespace mail
