/*
 * Words the notice for a too-small terminal and breaks text into lines that fit a width, as plain
 * strings without drawing.
 */
#include "screen/terminal/message.h"

#include <sstream>

#include "screen/terminal/layout.h"

namespace screen {

std::string too_small_message(int columns, int rows) {
  std::ostringstream s;
  s << "ZJ Mail Server needs a terminal of at least " << TerminalGrid::kColumns << "x"
    << TerminalGrid::kRows << "; this one is " << columns << "x" << rows << ". Please enlarge it.";
  return s.str();
}

std::vector<std::string> wrap_words(const std::string& text, int width) {
  std::vector<std::string> lines;
  // At width 0 the cutting loop below would never shorten a word and so never end.
  if (width < 1) return lines;
  std::istringstream words(text);
  std::string line, word;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() <= static_cast<std::size_t>(width)) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // The rest of a cut word stays open for the next: at width 3, "abcdefg h" gives "abc", "def",
    // "g h".
    for (; word.size() > static_cast<std::size_t>(width); word.erase(0, width))
      lines.push_back(word.substr(0, width));
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace screen
