#include "export/message_text.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "export/byte_words.h"
#include "export/mail_text.h"
#include "files/coding.h"
#include "rules/sign_in.h"
#include "rules/welcome.h"

namespace exporting {
namespace {

constexpr std::string_view kAdministrator = rules::kWelcomeSender;
// The administrator's id is no address a mail reader takes: he is given one of this computer.
constexpr std::string_view kAdministratorAddress = "admin@localhost";

// One lane's step of the record hash over the 8 bytes at `at`.
std::uint64_t mixed(std::uint64_t lane, const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  lane = (lane ^ word) * 0xFF51AFD7ED558CCDull;
  return lane ^ (lane >> 32);
}

// A 64-bit hash of the record's bytes, a word at a time: it names a message, it guards
// nothing, and two records with one hash still get different ids (their copy numbers differ).
std::uint64_t hash_of(std::span<const std::uint8_t> bytes) {
  // Four lanes side by side, so that the multiplications do not wait on each other. They are
  // four variables, not an array: as an array the compiler puts them in vector registers,
  // where a 64-bit multiplication takes three, and the hash runs at half the speed.
  std::uint64_t lane0 = 0x9E3779B97F4A7C15ull, lane1 = 0xC2B2AE3D27D4EB4Full,
                lane2 = 0x165667B19E3779F9ull, lane3 = 0x85EBCA77C2B2AE63ull ^ bytes.size();
  std::size_t at = 0;
  for (; at + 32 <= bytes.size(); at += 32) {
    const std::uint8_t* const words = bytes.data() + at;
    lane0 = mixed(lane0, words);
    lane1 = mixed(lane1, words + 8);
    lane2 = mixed(lane2, words + 16);
    lane3 = mixed(lane3, words + 24);
  }
  std::uint64_t h = lane0 ^ (lane1 * 3) ^ (lane2 * 5) ^ (lane3 * 7);
  for (; at < bytes.size(); ++at) h = (h ^ bytes[at]) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// The eight nibbles of `half` in the bytes of a word, the first digit in the first byte
// written, each as its hex digit: a few word operations in place of a table read a byte.
std::uint64_t hex_word(std::uint32_t half) {
  std::uint64_t x = half;
  x = (x | x << 16) & 0x0000FFFF0000FFFFull;
  x = (x | x << 8) & 0x00FF00FF00FF00FFull;
  x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Full;  // nibble k in byte k
  const std::uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
  x += 0x3030303030303030ull + letters * ('a' - '0' - 10);
  return std::endian::native == std::endian::little ? __builtin_bswap64(x) : x;
}

char* put_hex(char* at, std::uint64_t value) {
  const std::uint64_t high = hex_word(static_cast<std::uint32_t>(value >> 32));
  const std::uint64_t low = hex_word(static_cast<std::uint32_t>(value));
  std::memcpy(at, &high, 8);
  std::memcpy(at + 8, &low, 8);
  return at + 16;
}

// Most numbers written are a copy's, nearly always 0.
char* put_number(char* at, std::uint64_t n) {
  if (n < 10) {
    *at = static_cast<char>('0' + n);
    return at + 1;
  }
  return std::to_chars(at, at + 20, n).ptr;
}

// A text field as the record's decoding reads it: up to its terminator, at most its width less
// one (mdate, which has none, all of its width).
std::string_view text_of(std::span<const std::uint8_t> image, files::Field field, bool full) {
  const char* begin = reinterpret_cast<const char*>(image.data()) + field.offset;
  return {begin, byte_words::up_to_nul(begin, full ? field.size : field.size - 1)};
}

// Where the line of the "From " at `from` begins when nothing but ">" stands before it on the
// line, so that the line needs quoting; npos when something else does.
std::size_t quoted_line_at(std::string_view text, std::size_t from) {
  std::size_t begin = from;
  while (begin > 0 && text[begin - 1] == '>') --begin;
  return begin == 0 || text[begin - 1] == '\n' ? begin : std::string_view::npos;
}

// The body, ending with a line end. In an mbox every line that begins with "From ", after any
// number of ">", gets one more ">", so that no line of a body starts a message and a reader can
// take the quoting back. Such a line holds "From ", which most bodies do not: the lines are
// found from each one, and the text between those that get a ">" is converted in one piece.
char* put_body(char* at, std::string_view cp437, bool quote) {
  constexpr std::string_view kFrom = "From ";
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t written = 0;  // what is converted already
  for (std::size_t from = quote ? cp437.find(kFrom) : npos; from != npos;
       from = cp437.find(kFrom, from + kFrom.size())) {
    const std::size_t line = quoted_line_at(cp437, from);
    if (line == npos) continue;
    at = put_utf8(at, cp437.substr(written, line - written), TextUse::kBody);
    *at++ = '>';
    written = line;
  }
  at = put_utf8(at, cp437.substr(written), TextUse::kBody);
  if (cp437.empty() || cp437.back() != '\n') *at++ = '\n';
  return at;
}

// `text` as `put` makes it, in a string.
template <typename Put>
std::string formatted(std::size_t room, Put put) {
  std::string text(room, '\0');
  text.resize(static_cast<std::size_t>(put(text.data()) - text.data()));
  return text;
}

// Room for the longest message: a byte of a text field takes at most 12 as UTF-8 in encoded
// words (3 times 4), the owner at most 4 (quoted, and in the separator line), and the fixed
// text of the headers and the numbers well under 1024.
std::size_t room_for(const std::string& owner) {
  return 12 * rules::Message::kImageSize + 4 * owner.size() + 1024;
}

}  // namespace

std::uint64_t record_hash(RecordImage image) { return hash_of(image); }

MessageWriter::MessageWriter(MailboxContext context)
    : context_(std::move(context)), room_(room_for(context_.owner)), dates_(context_.modified) {
  put_envelope_date(modified_, context_.modified);
  const std::string owner = context_.owner == rules::kAdministratorId
                                ? std::string(kAdministratorAddress)
                                : formatted(2 * context_.owner.size() + 2, [&](char* at) {
                                    return put_address(at, context_.owner);
                                  });
  envelope_owner_ = is_plain_address(owner) ? owner : "MAILER-DAEMON";
  if (context_.folder == Folder::kInbox)
    owner_header_ = "\nTo: " + owner + "\nSubject: ";
  else
    owner_header_ = "From: " + owner + "\nTo: ";
}

// The whole field is compared, a fixed size in a few words: equal fields hold equal texts.
const MessageWriter::Dates& MessageWriter::dates_of(RecordImage image) {
  Dates& d = last_dates_;
  const char* field = reinterpret_cast<const char*>(image.data()) + rules::Message::kMdate.offset;
  if (std::memcmp(field, d.field, sizeof d.field) == 0) return d;
  std::memcpy(d.field, field, sizeof d.field);
  const std::string_view text = text_of(image, rules::Message::kMdate, true);
  d.size = text.size();
  d.plain = is_plain_ascii(text);
  const auto date = dates_.read(text);
  d.readable = date.has_value();
  if (date) {
    put_envelope_date(d.envelope, *date);
    const long offset = zones_.offset_seconds(*date);
    put_rfc5322_date(d.header, *date, offset);
    d.seconds = seconds_of(*date, offset);
  }
  return d;
}

// Unstructured header text: most is plain ASCII and goes in as it is.
char* MessageWriter::put_header(char* at, std::string_view cp437, std::size_t used) const {
  if (is_plain_ascii(cp437)) return put(at, cp437);
  char utf8[3 * rules::Message::kSub.size + 3];
  const char* end = put_utf8(utf8, cp437, TextUse::kHeader);
  return put_header_text(at, std::string_view(utf8, static_cast<std::size_t>(end - utf8)), used);
}

std::optional<std::int64_t> MessageWriter::append(OutBuffer& out, RecordImage image, MessageId id) {
  using msg = rules::Message;
  const bool inbox = context_.folder == Folder::kInbox;
  const bool mbox = context_.format == Format::kMbox;
  const std::string_view other = text_of(image, inbox ? msg::kFrmid : msg::kToid, false);
  const bool from_administrator = inbox && other == kAdministrator;
  const Dates& dates = dates_of(image);
  const std::string_view date_text(dates.field, dates.size);

  // Addresses are cp437 text like any other: a plain address is ASCII, its own UTF-8.
  char converted[3 * msg::kFrmid.size + 3];
  const bool other_plain = is_plain_address(other);
  const std::string_view other_utf8 =
      other_plain
          ? other
          : std::string_view(
                converted,
                static_cast<std::size_t>(put_utf8(converted, other, TextUse::kHeader) - converted));
  auto put_other = [&](char* at) {
    return other_plain ? put(at, other) : put_quoted_address(at, other_utf8);
  };

  char* const start = out.reserve(room_);
  char* at = start;
  if (mbox) {
    // The address a separator line names: a plain address, else a placeholder, since that
    // line cannot quote.
    at = put(at, "From ");
    if (!inbox)
      at = put(at, envelope_owner_);
    else if (from_administrator)
      at = put(at, kAdministratorAddress);
    else
      at = put(at, other_plain ? other : std::string_view("MAILER-DAEMON"));
    *at++ = ' ';
    at = put(at, std::string_view(dates.readable ? dates.envelope : modified_, kEnvelopeDateSize));
    *at++ = '\n';
  }
  if (inbox) {
    at = put(at, "From: ");
    at = from_administrator ? put(at, "Administrator <admin@localhost>") : put_other(at);
    at = put(at, owner_header_);  // the owner in To:, and "Subject: "
  } else {
    at = put(at, owner_header_);  // the owner in From:, and "To: "
    at = put_other(at);
    at = put(at, "\nSubject: ");
  }
  at = put_header(at, text_of(image, msg::kSub, false), 9);
  *at++ = '\n';
  if (dates.readable) {
    at = put(at, "Date: ");
    at = put(at, std::string_view(dates.header, kRfc5322DateSize));
    *at++ = '\n';
  }
  at = put(at, "Message-ID: <");
  at = put_hex(at, id.hash);
  *at++ = '.';
  at = put_number(at, id.copy);
  at = put(at, "@zjmail>\nX-ZJ-Id: ");
  const int number = msg::id_in(image);
  if (number < 0) *at++ = '-';
  at = put_number(at, static_cast<std::uint64_t>(number < 0 ? -number : number));
  at = put(at, "\nX-ZJ-Date: ");
  at = dates.plain ? put(at, date_text) : put_header(at, date_text, 11);
  at = put(at,
           "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
           "Content-Transfer-Encoding: 8bit\n\n");
  at = put_body(at, text_of(image, msg::kBody, false), mbox);
  if (mbox) *at++ = '\n';
  if (static_cast<std::size_t>(at - start) > room_) {  // cannot happen: room_for() is wrong
    std::fputs("zjmail: export: a message outgrew its room\n", stderr);
    std::abort();
  }
  out.commit(at);
  return dates.readable ? std::optional(dates.seconds) : std::nullopt;
}

}  // namespace exporting
