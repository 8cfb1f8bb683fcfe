#pragma once
// The system's text (single bytes of code page 437) as mail text: UTF-8, and in headers
// encoded words where it is not plain ASCII, so that any mail reader shows what the screens do.
//
// Each function writes at `at`, which must have room for what it says it may write, and
// returns the end of what it wrote: export formats a whole message into room made once.

#include <cstddef>
#include <string_view>

namespace exporting {

enum class TextUse {
  kBody,    // line feeds and tabs stay as they are
  kHeader,  // a header is one line: a tab becomes a blank
};

// The code page 437 text as UTF-8: at most 3 bytes a byte, and room for 3 more is needed past
// them (each character is copied as one word). Other control bytes become the symbols code page 437
// shows for them, so nothing of the text is lost and no reader sees a control character.
char* put_utf8(char* at, std::string_view cp437, TextUse use);

// Whether the text goes into a header as it is: printable ASCII, with nothing that looks like
// an encoded word.
bool is_plain_ascii(std::string_view text);

// An unstructured header value, given in UTF-8: as it is when it is printable ASCII, else as
// encoded words (UTF-8, base64), each at most 75 characters and on a line of its own after the
// first; at most 4 bytes a byte of the value and 24 more. `used` is how many characters the
// line holds before the value.
char* put_header_text(char* at, std::string_view utf8, std::size_t used);

// Whether an address goes out as it is: not empty, and only the characters an address may
// hold unquoted.
bool is_plain_address(std::string_view utf8);

// An address: as it is when it is plain, else as a quoted string, so that no reader takes part
// of it for something else; at most 2 bytes a byte and 2 more.
char* put_address(char* at, std::string_view utf8);
// The same for an address known not to be plain.
char* put_quoted_address(char* at, std::string_view utf8);

}  // namespace exporting
