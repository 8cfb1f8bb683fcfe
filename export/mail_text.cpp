#include "export/mail_text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "export/byte_words.h"
#include "screen/cp437.h"
#include "screen/utf8.h"

namespace exporting {
namespace {

using byte_words::bytes_equal;
using byte_words::unprintable;
using byte_words::word_at;

// The UTF-8 of every byte, worked out once: export converts every byte of every record. The
// bytes are padded to 4 so that each is copied as one word.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> length{};
};

// Code page 437 reaches no further than three bytes of UTF-8.
void encode(char32_t c, std::array<char, 4>& into, std::uint8_t& length) {
  std::string utf8;
  screen::append_utf8(utf8, c);
  into = {};
  std::copy(utf8.begin(), utf8.end(), into.begin());
  length = static_cast<std::uint8_t>(utf8.size());
}

Utf8Table make_table(TextUse use) {
  Utf8Table table;
  for (int b = 0; b < 256; ++b) {
    char32_t c = screen::cp437_to_unicode(static_cast<std::uint8_t>(b));
    if (b == '\t') c = use == TextUse::kBody ? U'\t' : U' ';
    if (b == '\n' && use == TextUse::kBody) c = U'\n';
    const auto i = static_cast<std::size_t>(b);
    encode(c, table.bytes[i], table.length[i]);
  }
  return table;
}

const Utf8Table& table_for(TextUse use) {
  static const Utf8Table body = make_table(TextUse::kBody);
  static const Utf8Table header = make_table(TextUse::kHeader);
  return use == TextUse::kBody ? body : header;
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

char* put_base64(char* at, std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const auto n = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]) << 16 |
                                              static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                              static_cast<std::uint8_t>(bytes[i + 2]));
    *at++ = kBase64[n >> 18];
    *at++ = kBase64[(n >> 12) & 63];
    *at++ = kBase64[(n >> 6) & 63];
    *at++ = kBase64[n & 63];
  }
  if (const std::size_t left = bytes.size() - i; left > 0) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]) << 16);
    if (left == 2) n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    *at++ = kBase64[n >> 18];
    *at++ = kBase64[(n >> 12) & 63];
    *at++ = left == 2 ? kBase64[(n >> 6) & 63] : '=';
    *at++ = '=';
  }
  return at;
}

char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// Where a piece of at most `limit` bytes ends without splitting a UTF-8 character.
std::size_t piece_end(std::string_view utf8, std::size_t begin, std::size_t limit) {
  std::size_t end = std::min(utf8.size(), begin + limit);
  while (end < utf8.size() && end > begin && (static_cast<std::uint8_t>(utf8[end]) & 0xC0) == 0x80)
    --end;
  return end;
}

// atext of an address, and its "." and "@".
constexpr auto kAddressBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 'a'; c <= 'z'; ++c) plain[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) plain[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) plain[static_cast<std::size_t>(c)] = true;
  for (const char c : std::string_view("!#$%&'*+-/=?^_`{|}~.@"))
    plain[static_cast<std::uint8_t>(c)] = true;
  return plain;
}();

}  // namespace

bool is_plain_ascii(std::string_view text) {
  std::uint64_t unprintables = 0, marks = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    const std::uint64_t word = word_at(text.data() + at);
    unprintables |= unprintable(word);
    marks |= bytes_equal(word, '?');
  }
  for (; at < text.size(); ++at) {
    const char c = text[at];
    unprintables |= c < 0x20 || c > 0x7E;
    marks |= c == '?';
  }
  // Text that looks like an encoded word would be decoded by a reader: it is encoded too.
  return unprintables == 0 && (marks == 0 || text.find("=?") == std::string_view::npos);
}

char* put_utf8(char* at, std::string_view cp437, TextUse use) {
  const Utf8Table& table = table_for(use);
  // In a body, line feeds and tabs are their own UTF-8 as well.
  const bool body = use == TextUse::kBody;
  const char* from = cp437.data();
  const char* const end = from + cp437.size();
  while (from < end) {
    // Text that is its own UTF-8 is copied a word at a time.
    if (end - from >= 8) {
      const std::uint64_t word = word_at(from);
      std::uint64_t other = unprintable(word);
      if (body && other != 0) other &= ~(bytes_equal(word, '\n') | bytes_equal(word, '\t'));
      if (other == 0) {
        std::memcpy(at, &word, 8);
        at += 8;
        from += 8;
        continue;
      }
    }
    const auto b = static_cast<std::uint8_t>(*from++);
    std::memcpy(at, table.bytes[b].data(), 4);
    at += table.length[b];
  }
  return at;
}

char* put_header_text(char* at, std::string_view utf8, std::size_t used) {
  if (is_plain_ascii(utf8)) return put(at, utf8);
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
      at = put(at, "\n ");
      line_used = 1;
      continue;
    }
    at = put(at, "=?utf-8?b?");
    at = put_base64(at, utf8.substr(begin, end - begin));
    at = put(at, "?=");
    begin = end;
    line_used = 76;  // the next word goes on a line of its own
  }
  return at;
}

bool is_plain_address(std::string_view utf8) {
  unsigned plain = 0;
  for (const char c : utf8) plain += kAddressBytes[static_cast<std::uint8_t>(c)];
  return !utf8.empty() && plain == utf8.size();
}

char* put_quoted_address(char* at, std::string_view utf8) {
  *at++ = '"';
  for (const char c : utf8) {
    if (c == '"' || c == '\\') *at++ = '\\';
    *at++ = c;
  }
  *at++ = '"';
  return at;
}

char* put_address(char* at, std::string_view utf8) {
  return is_plain_address(utf8) ? put(at, utf8) : put_quoted_address(at, utf8);
}

}  // namespace exporting
