/*
 * Checks wrap_words by what a Console shows of its output, so that tabs and the console's own
 * wrapping count as they do on the screen. rows_shown writes the indent and the wrapped text and
 * reads the rows back; words splits text at white space, so that texts can be compared whatever
 * their line breaks.
 */
#include "screen/wrap.h"

#include <gtest/gtest.h>

#include <sstream>

#include "screen/console.h"

namespace screen {
namespace {

// The rows the console shows for `indent` followed by the wrapped text.
std::vector<std::string> rows_shown(std::string_view indent, std::string_view text) {
  Console console;
  console.write(std::string(indent) + wrap_words(text, indent));
  std::vector<std::string> rows;
  // The cursor stands on the last row written, so its row is also the number of rows to read.
  for (int row = 1; row <= console.row(); ++row) rows.push_back(console.row_text(row));
  return rows;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> found;
  for (std::string w; in >> w;) found.push_back(w);
  return found;
}

TEST(WrapWords, KeepsEveryWordWholeWithinTheColumnsAfterTheIndent) {
  const std::string reason =
      "could not write a record to the file sann.averylongname@some.example.org: the disk is "
      "full; the part written could not be taken back: the disk could not be read or written";
  for (const char* indent : {"", "\t\t", "\t\t\t", "    "}) {
    const auto rows = rows_shown(indent, reason);
    // With a single row the checks below would pass without anything having been wrapped.
    ASSERT_GT(rows.size(), 1u) << "indent of " << std::string_view(indent).size();
    std::string joined;
    for (const auto& row : rows) {
      EXPECT_LT(row.size(), 80u) << row;
      joined += row + " ";
    }
    // A word cut in two, lost or repeated would make the lists differ.
    EXPECT_EQ(words(joined), words(reason)) << "indent of " << std::string_view(indent).size();
  }
}

// Three tabs lead to column 25, which leaves columns 25 to 79, 55 in all. The 100 letters do not
// fit after "a", so they begin a new row and split into 55 and 45; " b" then still fits behind the
// 45.
TEST(WrapWords, CutsOnlyAWordLongerThanARow) {
  const std::string word(100, 'x');
  const auto rows = rows_shown("\t\t\t", "a " + word + " b");
  const std::string indent(24, ' ');
  EXPECT_EQ(rows, (std::vector<std::string>{indent + "a", indent + std::string(55, 'x'),
                                            indent + std::string(45, 'x') + " b"}));
}

}  // namespace
}  // namespace screen
