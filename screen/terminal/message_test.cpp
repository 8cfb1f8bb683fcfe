/*
 * Checks the exact wording of the notice, and the line breaking from a table of texts, widths and
 * expected lines.
 */
#include "screen/terminal/message.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

TEST(TerminalMessage, SaysWhatIsNeededAndWhatThereIs) {
  EXPECT_EQ(too_small_message(60, 20),
            "ZJ Mail Server needs a terminal of at least 80x30; this one is 60x20. Please "
            "enlarge it.");
}

TEST(TerminalMessage, WrapsAtBlanksWithinTheWidth) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string text;
    int width;
    Lines lines;
  } cases[] = {
      {"fits", "a bc d", 10, {"a bc d"}},
      {"exact fit", "ab cd", 5, {"ab cd"}},
      {"breaks", "ab cd ef", 5, {"ab cd", "ef"}},
      {"runs of blanks", "  ab   cd  ", 2, {"ab", "cd"}},
      {"word longer than a line", "abcdefg h", 3, {"abc", "def", "g h"}},
      {"no width", "ab", 0, {}},
  };
  // A failed row does not stop the loop, so its name is added to the message to tell which one it
  // was.
  for (const Case& c : cases) EXPECT_EQ(wrap_words(c.text, c.width), c.lines) << c.name;
}

}  // namespace
}  // namespace screen
