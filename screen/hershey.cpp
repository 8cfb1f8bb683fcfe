#include "screen/hershey.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "base/posix_file.h"

namespace screen {
namespace {

// A .jhf file holds one glyph per line, for the characters from 32 (blank) on, in order:
// columns 1-5 the glyph number (not needed here), 6-8 the count of coordinate pairs including
// the first, then the pairs, two characters each, a coordinate being the character's code minus
// that of 'R'. The first pair is the glyph's left and right bounds, " R" lifts the pen, y grows
// downward. A glyph longer than the file's line width continues on the next line.
constexpr char kOrigin = 'R';
constexpr std::size_t kHeaderChars = 8;

// Takes the next line off `text`, without its line end.
std::string_view take_line(std::string_view& text) {
  const std::size_t end = std::min(text.find('\n'), text.size());
  std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(end + 1, text.size()));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool is_blank(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::optional<int> parse_count(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  int n = 0;
  const auto [end, err] = std::from_chars(field.data(), field.data() + field.size(), n);
  if (err != std::errc() || end != field.data() + field.size() || n < 1) return std::nullopt;
  return n;
}

std::optional<int> coordinate(char c) {
  if (c < ' ' || c > '~') return std::nullopt;
  return c - kOrigin;
}

// The glyph from its pairs, the bounds first; nothing when a character is not a coordinate.
std::optional<StrokeGlyph> parse_pairs(std::string_view pairs) {
  StrokeGlyph glyph;
  const auto left = coordinate(pairs[0]), right = coordinate(pairs[1]);
  if (!left || !right) return std::nullopt;
  glyph.left = *left;
  glyph.right = *right;
  bool pen_down = false;
  for (std::size_t i = 2; i + 1 < pairs.size(); i += 2) {
    if (pairs[i] == ' ' && pairs[i + 1] == kOrigin) {
      pen_down = false;
      continue;
    }
    const auto x = coordinate(pairs[i]), y = coordinate(pairs[i + 1]);
    if (!x || !y) return std::nullopt;
    if (!pen_down) glyph.strokes.emplace_back();
    glyph.strokes.back().push_back({*x, *y});
    pen_down = true;
  }
  return glyph;
}

// Some glyphs in the data carry bounds with no advance although they have ink; such a glyph is
// given bounds that hold its ink, so that it does not overprint its neighbour.
void mend_bounds(StrokeGlyph& glyph) {
  if (glyph.right > glyph.left || glyph.strokes.empty()) return;
  for (const auto& stroke : glyph.strokes)
    for (const auto& p : stroke) {
      glyph.left = std::min(glyph.left, p.x);
      glyph.right = std::max(glyph.right, p.x);
    }
}

// Reads the glyph whose header is `line`, taking continuation lines off `rest` as needed.
std::optional<StrokeGlyph> parse_glyph(std::string_view line, std::string_view& rest) {
  if (line.size() < kHeaderChars) return std::nullopt;
  const auto count = parse_count(line.substr(5, 3));
  if (!count) return std::nullopt;
  const std::size_t wanted = 2 * static_cast<std::size_t>(*count);
  std::string pairs(line.substr(kHeaderChars));
  while (pairs.size() < wanted) {
    if (rest.empty()) return std::nullopt;
    pairs += take_line(rest);
  }
  if (!is_blank(std::string_view(pairs).substr(wanted))) return std::nullopt;
  pairs.resize(wanted);
  auto glyph = parse_pairs(pairs);
  if (glyph) mend_bounds(*glyph);
  return glyph;
}

void find_extent(StrokeFace& face) {
  bool any = false;
  for (const auto& glyph : face.glyphs)
    for (const auto& stroke : glyph.strokes)
      for (const auto& p : stroke) {
        face.top = any ? std::min(face.top, p.y) : p.y;
        face.bottom = any ? std::max(face.bottom, p.y) : p.y;
        any = true;
      }
}

}  // namespace

std::optional<StrokeFace> parse_jhf(std::string_view text) {
  StrokeFace face;
  while (!text.empty()) {
    const std::string_view line = take_line(text);
    if (is_blank(line)) continue;
    auto glyph = parse_glyph(line, text);
    if (!glyph) return std::nullopt;
    face.glyphs.push_back(std::move(*glyph));
  }
  if (face.glyphs.empty()) return std::nullopt;
  find_extent(face);
  return face;
}

// The driver directory may be one others can write to: a link, a FIFO or a device under a font's
// name is passed over like a missing file, and a file longer than any font is not read on.
std::optional<StrokeFace> load_jhf(const std::filesystem::path& file) {
  int fd = -1;
  if (!base::open_regular(file.string(), O_RDONLY, 0, base::Links::kAny, &fd).ok())
    return std::nullopt;
  std::string text;
  std::array<char, 64 * 1024> block;
  for (;;) {
    const ssize_t got = base::retry([&] { return ::read(fd, block.data(), block.size()); });
    if (got <= 0 || text.size() + static_cast<std::size_t>(got) > kMaxFontFileBytes) {
      ::close(fd);
      if (got != 0) return std::nullopt;
      return parse_jhf(text);
    }
    text.append(block.data(), static_cast<std::size_t>(got));
  }
}

}  // namespace screen
