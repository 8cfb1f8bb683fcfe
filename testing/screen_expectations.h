#pragma once
// What a person must be able to read on the screen a trace ends on, cell by cell on the 80x30
// terminal: every console row and every drawn text still on the screen. Worked out from the
// trace by replaying it, so that a capture of the real terminal can be checked against it.

#include <string>
#include <vector>

#include "screen/font.h"
#include "testing/program_run.h"

namespace testing_support {

enum class TextSource { kConsole, kDrawn };

struct ExpectedText {
  int row, column;   // 0-based cells of the terminal screen
  std::string text;  // the system's bytes (code page 437)
  TextSource source;
};

// Replays the trace as the device does (console output, bars taking the console text under
// them, the texts drawn since the graphics were last cleared, all scrolling up together) and lists
// what its last screen shows. A console row is one text from its first to its last non-blank cell.
// A drawn text sits on the row of its middle from the cell nearest to where it was drawn; drawn
// again over itself (a shadow, the dots of a progress line) it counts once; a different text in its
// way, drawn a little higher or lower, moves it one row on when that row is free there. Of a drawn
// text, only the cells the console never wrote are expected.
std::vector<ExpectedText> expected_texts(const std::vector<Json>& trace, screen::FontSet& fonts);

// `capture` is the terminal's screen, one line of UTF-8 a row, trailing blanks dropped. One
// reason for each text that is not shown verbatim at its place; empty when all are.
std::vector<std::string> misplaced_texts(const std::vector<ExpectedText>& expected,
                                         const std::vector<std::string>& capture);

// For reports: the text as the terminal shows it.
std::string shown_as_utf8(const std::string& bytes);

}  // namespace testing_support
