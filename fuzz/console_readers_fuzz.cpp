// Key streams into the console's readers and the form fields: any key codes, very long lines,
// a line of 10^6 characters (see expand_keys). The input starts with a count and that many
// reader numbers; the readers then take the keys in turn until they run out. Every answer
// must be what its reader promises, and no field may be written past its width.

#include <cctype>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "rules/account_file.h"
#include "accounts/signiu.h"
#include "files/names.h"
#include "fuzz/fuzz_support.h"
#include "screen/choice.h"
#include "screen/graphics.h"
#include "screen/masked_entry.h"
#include "testing/scratch_dir.h"

namespace {

using fuzzing::require;

constexpr int kEnterKey = 13;

bool holds_line_end(const std::string& text) {
  return text.find('\n') != std::string::npos || text.find('\r') != std::string::npos;
}

void choice() {
  const auto value = screen::read_choice();
  require(!value || (*value >= -32768 && *value <= 32767), "a choice outside 16 bits");
}

void word() {
  std::string text;
  if (!(screen::cin >> text)) {
    screen::cin.clear();
    return;
  }
  require(!text.empty(), "an empty word");
  for (const char c : text)
    require(!std::isspace(static_cast<unsigned char>(c)), "a blank in a word");
}

void fresh_line() {
  const std::string line = screen::read_fresh_line();
  for (const char c : line) {
    const auto b = static_cast<unsigned char>(c);
    require(b == '\t' || (b >= 0x20 && b != 0x7F), "a control key kept in a line");
  }
}

void password() {
  const std::string typed = screen::read_masked(19);
  require(typed.size() <= 19, "a password longer than its limit");
  require(typed.find(static_cast<char>(kEnterKey)) == std::string::npos && !holds_line_end(typed),
          "Enter kept in a password");
  require(typed.find('\0') == std::string::npos, "a key of code 0 kept in a password");
}

// The name field on a heap block of exactly its width, so a write past it is caught.
void name(std::size_t width) {
  auto field = std::make_unique<char[]>(width);
  accounts::signiu form;
  form.check_name(field.get(), width);
  const std::string text = fuzzing::terminated_text(field.get(), width, "a name field");
  for (const char c : text) require(std::isalpha(static_cast<unsigned char>(c)), "not a letter");
}

void address() {
  accounts::signiu form;
  form.check_email();
  const std::string text = fuzzing::terminated_text(form.email, sizeof form.email, "email");
  require(files::is_safe_name(text), "an address that names no file");
  accounts::signiu found;
  require(!rules::find_account(found, text), "an address taken twice");
}

void run_reader(std::uint8_t number) {
  switch (number % 8) {
    case 0:
      return choice();
    case 1:
      return word();
    case 2:
      return fresh_line();
    case 3:
      return password();
    case 4:
      return name(20);
    case 5:
      return name(1);
    case 6:
      return address();
    default: {
      const int key = screen::getch();
      require(key >= 0 && key <= 0xFF && key != '\n', "a key outside a byte");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t readers = std::min<std::size_t>(data[0] % 8 + 1, size - 1);
  const std::vector<std::uint8_t> order(data + 1, data + 1 + readers);
  files::ScratchDir dir;
  accounts::signiu taken;
  std::strcpy(taken.email, "jo@x.y");
  require(rules::append_account(taken).ok(), "the account could not be added");
  fuzzing::reset_state();
  fuzzing::run_with_keys(fuzzing::expand_keys({data + 1 + readers, size - 1 - readers}), [&] {
    for (std::size_t turn = 0;; ++turn) run_reader(order[turn % order.size()]);
  });
  return 0;
}
