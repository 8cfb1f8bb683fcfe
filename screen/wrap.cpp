#include "screen/wrap.h"

#include <vector>

#include "screen/console.h"
#include "screen/graphics.h"

namespace screen {
namespace {

constexpr int kLastColumn = Console::kColumns - 1;

// The column the cursor stands on after `indent`, written from column 1.
int column_after(std::string_view indent) {
  int column = 1;
  for (const char c : indent) column = c == '\t' ? ((column - 1) / 8 + 1) * 8 + 1 : column + 1;
  return column;
}

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t begin = text.find_first_not_of(" \t\n", at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t\n", begin), text.size());
    words.push_back(text.substr(begin, end - begin));
    at = end;
  }
  return words;
}

}  // namespace

std::string wrap_words(std::string_view text, std::string_view indent) {
  const int start = column_after(indent);
  const std::size_t width = start <= kLastColumn ? kLastColumn - start + 1 : 1;
  std::string laid_out;
  std::size_t used = 0;  // columns taken on the current row
  for (std::string_view word : words_of(text)) {
    const std::size_t needed = used == 0 ? word.size() : used + 1 + word.size();
    if (used > 0 && needed > width) {
      laid_out += "\n" + std::string(indent);
      used = 0;
    }
    while (word.size() > width) {  // used is 0 here: a row was begun for the word
      laid_out += std::string(word.substr(0, width)) + "\n" + std::string(indent);
      word.remove_prefix(width);
    }
    if (used > 0) laid_out += ' ', ++used;
    laid_out += word;
    used += word.size();
  }
  return laid_out;
}

void write_below(int row, std::string_view text) {
  const auto go_to_row = [row] {
    // gotoxy reaches row 25 at most; the rows below are reached by line feeds from there.
    gotoxy(1, std::min(row, Console::kLastGotoRow));
    for (int r = Console::kLastGotoRow; r < row; ++r) cout << '\n';
  };
  go_to_row();
  const std::string blank(kLastColumn, ' ');
  for (int r = row; r <= Console::kRows; ++r) cout << blank << (r < Console::kRows ? "\n" : "");
  go_to_row();
  cout << wrap_words(text, "");
}

}  // namespace screen
