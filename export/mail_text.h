#pragma once
// The system's text (single bytes of code page 437) as mail text: UTF-8, and in headers
// encoded words where it is not plain ASCII, so that any mail reader shows what the screens do.

#include <string>
#include <string_view>

namespace exporting {

enum class TextUse {
  kBody,    // line feeds and tabs stay as they are
  kHeader,  // a header is one line: a tab becomes a blank
};

// Appends the code page 437 text as UTF-8. Other control bytes become the symbols code page
// 437 shows for them, so nothing of the text is lost and no reader sees a control character.
void append_utf8(std::string& out, std::string_view cp437, TextUse use);

// Whether the text goes into a header as it is: printable ASCII, with nothing that looks like
// an encoded word.
bool is_plain_ascii(std::string_view text);

// Appends an unstructured header value, given in UTF-8: as it is when it is printable ASCII,
// else as encoded words (UTF-8, base64), each at most 75 characters and on a line of its own
// after the first. `used` is how many characters the line holds before the value.
void append_header_text(std::string& out, std::string_view utf8, std::size_t used);

// Appends an address: as it is when it has only the characters an address may hold unquoted,
// else as a quoted string, so that no reader takes part of it for something else.
void append_address(std::string& out, std::string_view utf8);

}  // namespace exporting
