#include "export/mail_text.h"

#include <array>
#include <cstdint>

#include "screen/cp437.h"

namespace exporting {
namespace {

// The UTF-8 of every byte, worked out once: export converts every byte of every record.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};  // the encoding, then its length in [3]
};

void encode(char32_t c, std::array<char, 4>& into) {
  if (c < 0x80) {
    into = {static_cast<char>(c), 0, 0, 1};
  } else if (c < 0x800) {
    into = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0, 2};
  } else {
    into = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F)), 3};
  }
}

Utf8Table make_table(TextUse use) {
  Utf8Table table;
  for (int b = 0; b < 256; ++b) {
    char32_t c = screen::cp437_to_unicode(static_cast<std::uint8_t>(b));
    if (b == '\t') c = use == TextUse::kBody ? U'\t' : U' ';
    if (b == '\n' && use == TextUse::kBody) c = U'\n';
    encode(c, table.bytes[static_cast<std::size_t>(b)]);
  }
  return table;
}

const Utf8Table& table_for(TextUse use) {
  static const Utf8Table body = make_table(TextUse::kBody);
  static const Utf8Table header = make_table(TextUse::kHeader);
  return use == TextUse::kBody ? body : header;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void append_base64(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto n = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]) << 16 |
                                              static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                              static_cast<std::uint8_t>(bytes[i + 2]));
    out += {kBase64[n >> 18], kBase64[(n >> 12) & 63], kBase64[(n >> 6) & 63], kBase64[n & 63]};
  }
  if (const std::size_t left = bytes.size() - i; left > 0) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]) << 16);
    if (left == 2) n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    out +=
        {kBase64[n >> 18], kBase64[(n >> 12) & 63], left == 2 ? kBase64[(n >> 6) & 63] : '=', '='};
  }
}

// Where a piece of at most `limit` bytes ends without splitting a UTF-8 character.
std::size_t piece_end(std::string_view utf8, std::size_t begin, std::size_t limit) {
  std::size_t end = std::min(utf8.size(), begin + limit);
  while (end < utf8.size() && end > begin && (static_cast<std::uint8_t>(utf8[end]) & 0xC0) == 0x80)
    --end;
  return end;
}

}  // namespace

bool is_plain_ascii(std::string_view text) {
  for (const char c : text)
    if (c < 0x20 || c > 0x7E) return false;
  // Text that looks like an encoded word would be decoded by a reader: it is encoded too.
  return text.find("=?") == std::string_view::npos;
}

void append_utf8(std::string& out, std::string_view cp437, TextUse use) {
  const Utf8Table& table = table_for(use);
  std::size_t run = 0;  // where the current run of bytes that stay as they are begins
  for (std::size_t at = 0; at < cp437.size(); ++at) {
    const auto& utf8 = table.bytes[static_cast<std::uint8_t>(cp437[at])];
    if (utf8[3] == 1 && utf8[0] == cp437[at]) continue;
    out.append(cp437.data() + run, at - run);
    out.append(utf8.data(), static_cast<std::size_t>(utf8[3]));
    run = at + 1;
  }
  out.append(cp437.data() + run, cp437.size() - run);
}

void append_header_text(std::string& out, std::string_view utf8, std::size_t used) {
  if (is_plain_ascii(utf8)) {
    out += utf8;
    return;
  }
  // An encoded word is at most 75 characters and its line at most 76; "=?utf-8?b?" and "?="
  // take 12, and every 4 characters of base64 carry 3 bytes.
  auto room = [](std::size_t line_used) {
    const std::size_t free = std::min<std::size_t>(75, 76 - std::min<std::size_t>(line_used, 76));
    return free > 12 ? (free - 12) / 4 * 3 : 0;
  };
  std::size_t begin = 0;
  std::size_t line_used = used;
  while (begin < utf8.size()) {
    std::size_t end = piece_end(utf8, begin, room(line_used));
    if (end == begin) {  // no room left on this line (or a character would not fit): a new one
      out += "\n ";
      line_used = 1;
      continue;
    }
    out += "=?utf-8?b?";
    append_base64(out, utf8.substr(begin, end - begin));
    out += "?=";
    begin = end;
    line_used = 76;  // the next word goes on a line of its own
  }
}

void append_address(std::string& out, std::string_view utf8) {
  // atext of an address, and its "." and "@".
  static constexpr std::string_view kSpecials = "!#$%&'*+-/=?^_`{|}~.@";
  bool plain = !utf8.empty();
  for (const char c : utf8) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && kSpecials.find(c) == std::string_view::npos) plain = false;
  }
  if (plain) {
    out += utf8;
    return;
  }
  out += '"';
  for (const char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace exporting
