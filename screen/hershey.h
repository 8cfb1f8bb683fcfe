#pragma once
// Stroked glyphs read from Hershey font files (.jhf).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace screen {

struct StrokePoint {
  int x, y;  // font units, y downward
  bool operator==(const StrokePoint&) const = default;
};

struct StrokeGlyph {
  int left = 0, right = 0;                        // bounds: the advance is right - left
  std::vector<std::vector<StrokePoint>> strokes;  // each a pen-down polyline
};

struct StrokeFace {
  std::vector<StrokeGlyph> glyphs;  // glyphs[0] is the blank, character 32, then in order
  int top = 0, bottom = 0;          // the highest and lowest ink of any glyph
};

// A face from the text of a .jhf file, or nothing when the text is malformed or holds no glyph.
std::optional<StrokeFace> parse_jhf(std::string_view text);
// The largest font file read; the largest real one is a few tens of KiB.
inline constexpr std::size_t kMaxFontFileBytes = 1 << 20;

// The face in `file`, or nothing when it cannot be read or parsed, is not a regular file (a
// link is not followed) or is longer than kMaxFontFileBytes.
std::optional<StrokeFace> load_jhf(const std::filesystem::path& file);

}  // namespace screen
