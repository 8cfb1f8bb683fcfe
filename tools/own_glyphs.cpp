#include "tools/own_glyphs.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace {

// A glyph from a picture of its rows, one a line after a first line break: '#' for a set pixel,
// '.' for a clear one.
Glyph picture(std::string_view text) {
  Glyph g;
  text.remove_prefix(text.find('\n') + 1);
  while (!text.empty()) {
    const std::string_view row = text.substr(0, text.find('\n'));
    std::uint8_t bits = 0;
    for (std::size_t col = 0; col < row.size() && col < 8; ++col)
      if (row[col] == '#') bits |= 0x80 >> col;
    g.push_back(bits);
    text.remove_prefix(std::min(row.size() + 1, text.size()));
  }
  return g;
}

using Key = std::pair<int, int>;  // height, byte

const std::map<Key, Glyph>& glyphs() {
  static const std::map<Key, Glyph> kGlyphs = {
      // clang-format off
      // peseta
      {{8, 0x9E}, picture(R"(
####....
#...#...
#...#.#.
####.###
#.....#.
#.....#.
#......#
........)")},
      // capital gamma
      {{8, 0xE2}, picture(R"(
######..
##......
##......
##......
##......
##......
##......
........)")},
      // pi
      {{8, 0xE3}, picture(R"(
........
#######.
.##.##..
.##.##..
.##.##..
.##.##..
.##..##.
........)")},
      // capital sigma
      {{8, 0xE4}, picture(R"(
#######.
##...##.
.##.....
..##....
.##.....
##...##.
#######.
........)")},
      // sigma
      {{8, 0xE5}, picture(R"(
........
........
.######.
##.##...
##.##...
##.##...
.###....
........)")},
      // tau
      {{8, 0xE7}, picture(R"(
........
........
.######.
##.##...
...##...
...##...
...###..
........)")},
      // capital phi
      {{8, 0xE8}, picture(R"(
######..
..##....
.####...
##..##..
##..##..
.####...
..##....
######..)")},
      // capital theta
      {{8, 0xE9}, picture(R"(
..###...
.##.##..
##...##.
#######.
##...##.
.##.##..
..###...
........)")},
      // capital omega
      {{8, 0xEA}, picture(R"(
..###...
.##.##..
##...##.
##...##.
.##.##..
.##.##..
###.###.
........)")},
      // delta
      {{8, 0xEB}, picture(R"(
..####..
.##.....
..##....
.#####..
##..##..
##..##..
.####...
........)")},
      // infinity
      {{8, 0xEC}, picture(R"(
........
........
.##.##..
#..#..#.
#..#..#.
.##.##..
........
........)")},
      // phi
      {{8, 0xED}, picture(R"(
.....##.
....##..
.######.
##.##.##
##.##.##
.######.
.##.....
##......)")},
      // epsilon
      {{8, 0xEE}, picture(R"(
..###...
.##.....
##......
#####...
##......
.##.....
..###...
........)")},
      // intersection
      {{8, 0xEF}, picture(R"(
.####...
##..##..
##..##..
##..##..
##..##..
##..##..
##..##..
........)")},
      // identical to
      {{8, 0xF0}, picture(R"(
........
######..
........
######..
........
######..
........
........)")},
      // house
      {{16, 0x7F}, picture(R"(
........
........
........
........
...#....
..###...
.##.##..
##...##.
##...##.
##...##.
#######.
........
........
........
........
........)")},
      // clang-format on
  };
  return kGlyphs;
}

}  // namespace

// The 8x8 font's Unicode table puts these Greek letters on glyphs of other characters.
bool font_glyph_is_wrong(int height, int byte) {
  if (height != 8) return false;
  return (byte >= 0xE2 && byte <= 0xE5) || (byte >= 0xE7 && byte <= 0xEB) || byte == 0xED ||
         byte == 0xEE;
}

std::optional<Glyph> own_glyph(int height, int byte) {
  const auto it = glyphs().find({height, byte});
  if (it == glyphs().end()) return std::nullopt;
  return it->second;
}
