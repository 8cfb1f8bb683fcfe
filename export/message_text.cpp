#include "export/message_text.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "export/mail_text.h"
#include "files/coding.h"

namespace exporting {
namespace {

constexpr std::string_view kAdministrator = "Administrator";

// A 64-bit hash of the record's bytes, a word at a time: it names a message, it guards
// nothing, and two records with one hash still get different ids (their copy numbers differ).
std::uint64_t hash_of(std::span<const std::uint8_t> bytes) {
  // Four lanes side by side, so that the multiplications do not wait on each other.
  std::uint64_t lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                           0x85EBCA77C2B2AE63ull ^ bytes.size()};
  std::size_t at = 0;
  for (; at + 32 <= bytes.size(); at += 32) {
    for (int i = 0; i < 4; ++i) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + at + 8 * i, 8);
      lane[i] = (lane[i] ^ word) * 0xFF51AFD7ED558CCDull;
      lane[i] ^= lane[i] >> 32;
    }
  }
  std::uint64_t h = lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
  for (; at < bytes.size(); ++at) h = (h ^ bytes[at]) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

char* put_hex(char* at, std::uint64_t value) {
  constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) *at++ = kHex[(value >> shift) & 15];
  return at;
}

char* put_number(char* at, std::uint64_t n) { return std::to_chars(at, at + 20, n).ptr; }

// A text field as the record's decoding reads it: up to its terminator, at most its width less
// one (mdate, which has none, all of its width).
std::string_view text_of(std::span<const std::uint8_t> image, files::Field field, bool full) {
  const char* begin = reinterpret_cast<const char*>(image.data()) + field.offset;
  const std::size_t width = full ? field.size : field.size - 1;
  const void* end = std::memchr(begin, 0, width);
  return {begin, end ? static_cast<std::size_t>(static_cast<const char*>(end) - begin) : width};
}

// The body, ending with a line end. In an mbox every line that begins with "From ", after any
// number of ">", gets one more ">", so that no line of a body starts a message and a reader can
// take the quoting back.
char* put_body(char* at, std::string_view cp437, bool quote) {
  std::size_t line = 0;
  while (line < cp437.size()) {
    std::size_t end = cp437.find('\n', line);
    end = end == std::string_view::npos ? cp437.size() : end + 1;
    const std::string_view text = cp437.substr(line, end - line);
    if (quote) {
      const std::size_t marks = text.find_first_not_of('>');
      if (marks != std::string_view::npos && text.substr(marks).starts_with("From ")) *at++ = '>';
    }
    at = put_utf8(at, text, TextUse::kBody);
    line = end;
  }
  if (cp437.empty() || cp437.back() != '\n') *at++ = '\n';
  return at;
}

// Room for the longest message: a byte of a text field takes at most 12 as UTF-8 in encoded
// words (3 times 4), the owner at most 4 (quoted, and in the separator line), and the fixed
// text of the headers and the numbers well under 1024.
std::size_t room_for(const std::string& owner) {
  return 12 * mail::msg::kImageSize + 4 * owner.size() + 1024;
}

}  // namespace

MessageWriter::MessageWriter(MailboxContext context, std::size_t records)
    : context_(std::move(context)),
      owner_plain_(is_plain_address(context_.owner)),
      room_(room_for(context_.owner)),
      dates_(context_.modified),
      seen_(records) {
  put_envelope_date(modified_, context_.modified);
}

const MessageWriter::Dates& MessageWriter::dates_of(std::string_view text) {
  Dates& d = last_dates_;
  if (text.size() == d.size && std::memcmp(text.data(), d.text, d.size) == 0) return d;
  std::memcpy(d.text, text.data(), text.size());
  d.size = text.size();
  const auto date = dates_.read(text);
  d.readable = date.has_value();
  if (date) {
    put_envelope_date(d.envelope, *date);
    put_rfc5322_date(d.header, *date, zones_.offset_seconds(*date));
  }
  return d;
}

// Unstructured header text: most is plain ASCII and goes in as it is.
char* MessageWriter::put_header(char* at, std::string_view cp437, std::size_t used) const {
  if (is_plain_ascii(cp437)) return put(at, cp437);
  char utf8[3 * mail::msg::kSub.size + 3];
  const char* end = put_utf8(utf8, cp437, TextUse::kHeader);
  return put_header_text(at, std::string_view(utf8, static_cast<std::size_t>(end - utf8)), used);
}

bool MessageWriter::append(OutBuffer& out,
                           std::span<const std::uint8_t, mail::msg::kImageSize> image) {
  using mail::msg;
  // The table's slot is fetched while the headers before the Message-ID are formatted.
  const std::uint64_t hash = hash_of(image);
  seen_.expect(hash);
  const bool inbox = context_.folder == Folder::kInbox;
  const bool mbox = context_.format == Format::kMbox;
  const std::string_view other = text_of(image, inbox ? msg::kFrmid : msg::kToid, false);
  const bool from_administrator = inbox && other == kAdministrator;
  const std::string_view date_text = text_of(image, msg::kMdate, true);
  const Dates& dates = dates_of(date_text);

  // Addresses are cp437 text like any other: a plain address is ASCII, its own UTF-8.
  char converted[3 * msg::kFrmid.size + 3];
  const bool other_plain = is_plain_address(other);
  const std::string_view other_utf8 =
      other_plain
          ? other
          : std::string_view(
                converted,
                static_cast<std::size_t>(put_utf8(converted, other, TextUse::kHeader) - converted));
  const std::string_view sender = inbox ? other_utf8 : std::string_view(context_.owner);
  const std::string_view recipient = inbox ? std::string_view(context_.owner) : other_utf8;

  char* const start = out.reserve(room_);
  char* at = start;
  if (mbox) {
    // The address a separator line names: a plain address, else a placeholder, since that
    // line cannot quote.
    at = put(at, "From ");
    if (from_administrator)
      at = put(at, "admin");
    else if (inbox ? other_plain : owner_plain_)
      at = put(at, sender);
    else
      at = put(at, "MAILER-DAEMON");
    *at++ = ' ';
    at = put(at, dates.readable ? std::string_view(dates.envelope, kEnvelopeDateSize)
                                : std::string_view(modified_, kEnvelopeDateSize));
    *at++ = '\n';
  }
  at = put(at, "From: ");
  at = from_administrator ? put(at, "Administrator <admin>") : put_address(at, sender);
  at = put(at, "\nTo: ");
  at = put_address(at, recipient);
  at = put(at, "\nSubject: ");
  at = put_header(at, text_of(image, msg::kSub, false), 9);
  *at++ = '\n';
  if (dates.readable) {
    at = put(at, "Date: ");
    at = put(at, std::string_view(dates.header, kRfc5322DateSize));
    *at++ = '\n';
  }
  at = put(at, "Message-ID: <");
  at = put_hex(at, hash);
  *at++ = '.';
  at = put_number(at, seen_.copy_of(hash));
  at = put(at, "@zjmail>\nX-ZJ-Id: ");
  const int id = msg::id_in(image);
  if (id < 0) *at++ = '-';
  at = put_number(at, static_cast<std::uint64_t>(id < 0 ? -id : id));
  at = put(at, "\nX-ZJ-Date: ");
  at = put_header(at, date_text, 11);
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
  return dates.readable;
}

}  // namespace exporting
