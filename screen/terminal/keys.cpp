#include "screen/terminal/keys.h"

#include "screen/cp437.h"

namespace screen {
namespace {

std::optional<int> character_code(std::uint32_t c) {
  switch (c) {
    case '\n':
    case '\r':
      return 13;  // terminals send either for Enter
    case 0x7F:
    case '\b':
      return 8;  // and either for Backspace
    case 0:
      return std::nullopt;  // Ctrl+Space on most terminals: no key of its own
    default:
      break;
  }
  // Tab, Escape and the other control keys keep their ASCII codes.
  if (c < 0x20) return static_cast<int>(c);
  if (const auto byte = cp437_from_unicode(c)) return *byte;
  return std::nullopt;
}

}  // namespace

std::optional<int> key_code(const cursesw::Input& input) {
  using Kind = cursesw::Input::Kind;
  switch (input.kind) {
    case Kind::kCharacter:
      return character_code(input.character);
    case Kind::kEnter:
      return 13;
    case Kind::kBackspace:
      return 8;
    case Kind::kNoCharacterKey:
      return 0;  // a key press all the same: "press any key" takes it, typing ignores it
    default:
      return std::nullopt;
  }
}

}  // namespace screen
