/*
 * Checks the writers of mail text by comparing their output with expected bytes, or by decoding it
 * again. Each writer fills a buffer through written(), which cuts the result at the pointer the
 * writer returns. Encoded header values then pass through decode(), which yields both the lines,
 * for their lengths, and the text they carry, for a round trip.
 */
#include "export/mail_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace exporting {
namespace {

std::string base64_decode(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0, n = 0;
  for (const char c : text) {
    if (c == '=') break;
    // Older bits may run off the top of `bits`: only the lowest n are still wanted. For "w6k=", 48
    // and 58 make 3130 with n = 12, and 3130 >> 4 is 0xC3; 36 then completes 0xA9, and the 2 bits
    // left over are dropped.
    bits = bits << 6 | static_cast<unsigned>(alphabet.find(c));
    n += 6;
    if (n >= 8) {
      n -= 8;
      out += static_cast<char>((bits >> n) & 0xFF);
    }
  }
  return out;
}

// The lines of a header value, and the text its encoded words carry.
struct Decoded {
  std::vector<std::string> lines;
  std::string text;
};

Decoded decode(const std::string& value) {
  Decoded d;
  std::size_t at = 0;
  // With <= even an empty value gives one line, so lines[0] exists.
  while (at <= value.size()) {
    std::size_t end = value.find('\n', at);
    if (end == std::string::npos) end = value.size();
    d.lines.push_back(value.substr(at, end - at));
    at = end + 1;
  }
  // A copy, so that `lines` keeps the leading blank, which counts towards a line's length. Each
  // word is decoded by itself because each has its own padding.
  for (std::string line : d.lines) {
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    EXPECT_TRUE(line.starts_with("=?utf-8?b?") && line.ends_with("?=")) << line;
    d.text += base64_decode(line.substr(10, line.size() - 12));
  }
  return d;
}

// What a writer of mail_text.h puts in room made for `room` bytes.
template <typename Put>
std::string written(std::size_t room, Put put) {
  std::string out(room, '\0');
  out.resize(static_cast<std::size_t>(put(out.data()) - out.data()));
  return out;
}

// A literal is split after a hex escape when the next letter, such as b, would be read as another
// hex digit.
TEST(MailText, CodePage437BecomesUtf8AndControlsBecomeTheirSymbols) {
  struct Case {
    std::string cp437;
    TextUse use;
    std::string utf8;
  } cases[] = {
      {"plain", TextUse::kBody, "plain"},
      {"\x82t\xe9", TextUse::kBody, "\xc3\xa9t\xce\x98"},  // é t Θ
      {"a\tb\nc", TextUse::kBody, "a\tb\nc"},
      {"a\tb", TextUse::kHeader, "a b"},
      {"a\nb", TextUse::kHeader,
       "a\xe2\x97\x99"
       "b"},                                                     // the symbol of byte 10
      {"\x01\x7f", TextUse::kBody, "\xe2\x98\xba\xe2\x8c\x82"},  // ☺ ⌂
  };
  for (const Case& c : cases) {
    EXPECT_EQ(written(64, [&](char* at) { return put_utf8(at, c.cp437, c.use); }), c.utf8)
        << c.cp437;
  }
}

// With 9 characters used, the 147 bytes of `wide` split into words of 39, 45, 45 and 18 bytes.
TEST(MailText, HeaderTextBeyondAsciiBecomesEncodedWordsOnShortLines) {
  // █, 3 bytes each
  const std::string wide = written(
      200, [](char* at) { return put_utf8(at, std::string(49, '\xdb'), TextUse::kHeader); });
  const std::string cases[] = {wide,
                               "Gr\xc3\xbc\xc3\x9f"
                               "e",
                               "looks =?like?= a word", "x\xe2\x82\xac"};
  for (const std::string& text : cases) {
    const std::string out =
        written(4 * text.size() + 24, [&](char* at) { return put_header_text(at, text, 9); });
    const Decoded d = decode(out);
    EXPECT_EQ(d.text, text);
    EXPECT_LE(d.lines[0].size() + 9, 76u) << out;
    for (const std::string& line : d.lines) EXPECT_LE(line.size(), 76u) << out;
  }
  EXPECT_EQ(written(64, [](char* at) { return put_header_text(at, "Greetings", 9); }), "Greetings");
}

TEST(MailText, AnAddressWithCharactersOutsideAnAddressIsQuoted) {
  struct Case {
    std::string address, written;
  } cases[] = {
      {"ann@x.org", "ann@x.org"},
      {"a.b.c", "a.b.c"},
      {"ann,bob@x.org", "\"ann,bob@x.org\""},
      {"say\"hi\"@x.org", "\"say\\\"hi\\\"@x.org\""},
      {"", "\"\""},
  };
  // Only the characters decide, so "a.b.c" stays unquoted without an "@".
  for (const Case& c : cases) {
    EXPECT_EQ(
        written(2 * c.address.size() + 2, [&](char* at) { return put_address(at, c.address); }),
        c.written);
  }
}

}  // namespace
}  // namespace exporting
