#pragma once
// Console text that keeps whole words within the screen's 80 columns, for reasons and other
// texts of a length the screen cannot know beforehand.

#include <string>
#include <string_view>

namespace screen {

// `text` laid out to be written right after `indent` (blanks and tabs, at the start of a row):
// the words go on while they end before the last column, and each further row begins with
// `indent` again. The last column stays free, so a full row never wraps into an empty one. A
// word longer than a whole row is cut at the row's end.
std::string wrap_words(std::string_view text, std::string_view indent);

// Writes `text` wrapped from column 1 of console row `row` (1 to 30) on, the rows from there to
// the bottom blanked first, for a reason shown below something drawn at a fixed place.
void write_below(int row, std::string_view text);

}  // namespace screen
