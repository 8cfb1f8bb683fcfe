#include "export/message_text.h"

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

void append_hex(std::string& out, std::uint64_t value) {
  constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

// A text field as the record's decoding reads it: up to its terminator, at most its width less
// one (mdate, which has none, all of its width).
std::string_view text_of(std::span<const std::uint8_t> image, files::Field field, bool full) {
  const char* begin = reinterpret_cast<const char*>(image.data()) + field.offset;
  const std::size_t width = full ? field.size : field.size - 1;
  const void* end = std::memchr(begin, 0, width);
  return {begin, end ? static_cast<std::size_t>(static_cast<const char*>(end) - begin) : width};
}

std::string utf8_of(std::string_view cp437, TextUse use) {
  std::string text;
  append_utf8(text, cp437, use);
  return text;
}

// The address a separator line names: a plain address, else a placeholder, since that line
// cannot quote.
void append_envelope_sender(std::string& out, std::string_view address) {
  const std::size_t before = out.size();
  append_address(out, address);
  if (out.size() != before + address.size()) {
    out.resize(before);
    out += "MAILER-DAEMON";
  }
}

// The body, ending with a line end. In an mbox every line that begins with "From ", after any
// number of ">", gets one more ">", so that no line of a body starts a message and a reader can
// take the quoting back.
void append_body(std::string& out, std::string_view cp437, bool quote) {
  std::size_t line = 0;
  while (line < cp437.size()) {
    std::size_t end = cp437.find('\n', line);
    end = end == std::string_view::npos ? cp437.size() : end + 1;
    const std::string_view text = cp437.substr(line, end - line);
    if (quote) {
      const std::size_t marks = text.find_first_not_of('>');
      if (marks != std::string_view::npos && text.substr(marks).starts_with("From ")) out += '>';
    }
    append_utf8(out, text, TextUse::kBody);
    line = end;
  }
  if (cp437.empty() || cp437.back() != '\n') out += '\n';
}

// Unstructured header text: most is plain ASCII and goes in as it is.
void append_header(std::string& out, std::string_view cp437, std::size_t used) {
  if (is_plain_ascii(cp437)) {
    out += cp437;
    return;
  }
  append_header_text(out, utf8_of(cp437, TextUse::kHeader), used);
}

void append_number(std::string& out, std::uint64_t n) {
  char text[20];
  int at = sizeof text;
  do {
    text[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  out.append(text + at, sizeof text - static_cast<std::size_t>(at));
}

std::size_t table_size(std::size_t records) {
  std::size_t size = 64;
  while (size < 2 * records) size *= 2;
  return size;
}

}  // namespace

MessageWriter::MessageWriter(MailboxContext context, std::size_t records)
    : context_(std::move(context)), dates_(context_.modified), seen_(table_size(records)) {}

void MessageWriter::append_message_id(std::string& out, std::uint64_t hash) {
  if (2 * (used_ + 1) > seen_.size()) {  // more records than announced: a larger table
    std::vector<Seen> old(seen_.size() * 2);
    old.swap(seen_);
    used_ = 0;
    for (const Seen& s : old)
      if (s.count != 0) {
        std::size_t at = s.hash & (seen_.size() - 1);
        while (seen_[at].count != 0) at = (at + 1) & (seen_.size() - 1);
        seen_[at] = s;
        ++used_;
      }
  }
  std::size_t at = hash & (seen_.size() - 1);
  while (seen_[at].count != 0 && seen_[at].hash != hash) at = (at + 1) & (seen_.size() - 1);
  if (seen_[at].count == 0) {
    seen_[at].hash = hash;
    ++used_;
  }
  const std::uint32_t copy = seen_[at].count++;
  out += "Message-ID: <";
  append_hex(out, hash);
  out += '.';
  append_number(out, copy);
  out += "@zjmail>\n";
}

bool MessageWriter::append(std::string& out,
                           std::span<const std::uint8_t, mail::msg::kImageSize> image) {
  using mail::msg;
  // The table's slot is fetched while the headers before the Message-ID are formatted.
  const std::uint64_t hash = hash_of(image);
  __builtin_prefetch(&seen_[hash & (seen_.size() - 1)]);
  const bool inbox = context_.folder == Folder::kInbox;
  const std::string_view other = text_of(image, inbox ? msg::kFrmid : msg::kToid, false);
  const bool from_administrator = inbox && other == kAdministrator;
  const std::string_view date_text = text_of(image, msg::kMdate, true);
  const auto date = dates_.read(date_text);

  // Addresses are cp437 text like any other: most are ASCII, which stays as it is.
  std::string converted;
  if (!is_plain_ascii(other)) append_utf8(converted, other, TextUse::kHeader);
  const std::string_view other_utf8 = converted.empty() ? other : std::string_view(converted);
  const std::string_view sender = inbox ? other_utf8 : std::string_view(context_.owner);
  const std::string_view recipient = inbox ? std::string_view(context_.owner) : other_utf8;

  if (context_.format == Format::kMbox) {
    out += "From ";
    if (from_administrator)
      out += "admin";
    else
      append_envelope_sender(out, sender);
    out += ' ';
    append_envelope_date(out, date ? *date : context_.modified);
    out += '\n';
  }
  out += "From: ";
  if (from_administrator)
    out += "Administrator <admin>";
  else
    append_address(out, sender);
  out += "\nTo: ";
  append_address(out, recipient);
  out += "\nSubject: ";
  append_header(out, text_of(image, msg::kSub, false), 9);
  out += '\n';
  if (date) {
    out += "Date: ";
    append_rfc5322_date(out, *date, zones_.offset_seconds(*date));
    out += '\n';
  }
  append_message_id(out, hash);
  out += "X-ZJ-Id: ";
  const int id = msg::id_in(image);
  if (id < 0) out += '-';
  append_number(out, static_cast<std::uint64_t>(id < 0 ? -id : id));
  out += "\nX-ZJ-Date: ";
  append_header(out, date_text, 11);
  out +=
      "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n\n";

  const bool mbox = context_.format == Format::kMbox;
  append_body(out, text_of(image, msg::kBody, false), mbox);
  if (mbox) out += '\n';
  return date.has_value();
}

}  // namespace exporting
