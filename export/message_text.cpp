#include "export/message_text.h"

#include <cstring>
#include <string_view>

#include "export/mail_text.h"

namespace exporting {
namespace {

constexpr std::string_view kAdministrator = "Administrator";

// A 64-bit hash of the record's bytes, a word at a time: it names a message, it guards
// nothing, and two records with one hash still get different ids (their copy numbers differ).
std::uint64_t hash_of(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  for (; at < bytes.size(); ++at) h = (h ^ bytes[at]) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

void append_hex(std::string& out, std::uint64_t value) {
  constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 15];
}

std::string utf8_of(std::string_view cp437, TextUse use) {
  std::string text;
  append_utf8(text, cp437, use);
  return text;
}

// The address a separator line names: a plain address, else a placeholder, since that line
// cannot quote.
std::string envelope_sender(const std::string& address) {
  std::string quoted;
  append_address(quoted, address);
  return quoted == address ? address : "MAILER-DAEMON";
}

// Quotes every line that begins with "From ", after any number of ">", by one more ">", so
// that no line of a body starts a message and a reader can take the quoting back.
void append_quoted_body(std::string& out, std::string_view body) {
  std::size_t line = 0;
  while (line < body.size()) {
    std::size_t end = body.find('\n', line);
    end = end == std::string_view::npos ? body.size() : end + 1;
    const std::string_view text = body.substr(line, end - line);
    const std::size_t marks = text.find_first_not_of('>');
    if (marks != std::string_view::npos && text.substr(marks).starts_with("From ")) out += '>';
    out += text;
    line = end;
  }
}

}  // namespace

void MessageWriter::append_message_id(std::string& out, std::span<const std::uint8_t> image) {
  const std::uint64_t hash = hash_of(image);
  const std::uint32_t copy = copies_[hash]++;
  out += "Message-ID: <";
  append_hex(out, hash);
  out += '.';
  out += std::to_string(copy);
  out += "@zjmail>\n";
}

bool MessageWriter::append(std::string& out,
                           std::span<const std::uint8_t, mail::msg::kImageSize> image) {
  const mail::msg m = mail::msg::from_image(image);
  const bool inbox = context_.folder == Folder::kInbox;
  const std::string sender = inbox ? utf8_of(m.frmid, TextUse::kHeader) : context_.owner;
  const std::string recipient = inbox ? context_.owner : utf8_of(m.toid, TextUse::kHeader);
  const bool from_administrator = sender == kAdministrator;
  const std::string date_text = m.date_text();
  const auto date = read_stored_date(date_text, context_.modified);

  if (context_.format == Format::kMbox) {
    out += "From ";
    out += from_administrator ? "admin" : envelope_sender(sender);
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
  append_header_text(out, utf8_of(m.sub, TextUse::kHeader), 9);
  out += '\n';
  if (date) {
    out += "Date: ";
    append_rfc5322_date(out, *date, zones_.offset_seconds(*date));
    out += '\n';
  }
  append_message_id(out, image);
  out += "X-ZJ-Id: ";
  out += std::to_string(m.retimsgid());
  out += "\nX-ZJ-Date: ";
  append_header_text(out, utf8_of(date_text, TextUse::kHeader), 11);
  out +=
      "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: 8bit\n\n";

  std::string body = utf8_of(m.body, TextUse::kBody);
  if (body.empty() || body.back() != '\n') body += '\n';
  if (context_.format == Format::kMbox) {
    append_quoted_body(out, body);
    out += '\n';
  } else {
    out += body;
  }
  return date.has_value();
}

}  // namespace exporting
