// Font files from a driver directory others may write to: any bytes, any length. The loader
// reads the file as the program does, through the font set, and must agree with the parser on
// what the bytes hold (nothing beyond the largest font file); a face that loads draws every
// character at every size, on the screen and across its edges, under the sanitizers.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "screen/font.h"
#include "screen/framebuffer.h"
#include "screen/hershey.h"
#include "testing/scratch_dir.h"

namespace {

using fuzzing::require;

// Every coordinate is a printable character less 'R'.
constexpr int kLowest = ' ' - 'R', kHighest = '~' - 'R';

void check_face(const screen::StrokeFace& face) {
  require(!face.glyphs.empty(), "a face without glyphs");
  require(face.top <= face.bottom, "the face's top below its bottom");
  for (const auto& glyph : face.glyphs)
    for (const auto& stroke : glyph.strokes) {
      require(!stroke.empty(), "an empty stroke");
      for (const auto& p : stroke)
        require(p.x >= kLowest && p.x <= kHighest && p.y >= kLowest && p.y <= kHighest,
                "a coordinate no character gives");
    }
}

// Font 2 is the face of the file "rowmans.jhf"; drawing goes through the font set as on screen.
void draw_every_size() {
  screen::FontSet fonts({std::filesystem::current_path()});
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  screen::Framebuffer fb;
  for (int size = 1; size <= 10; ++size) {
    const screen::Font& font = fonts.select(2, size);
    font.draw(fb, 10, 10, all, screen::kWhite);
    font.draw(fb, -300, 470, std::string_view(all).substr(32, 95), screen::kWhite);
    require(font.height() >= 0, "a negative height");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  files::ScratchDir dir;
  std::ofstream("rowmans.jhf", std::ios::binary) << bytes;
  const auto loaded = screen::load_jhf("rowmans.jhf");
  const auto parsed = screen::parse_jhf(bytes);
  if (size > screen::kMaxFontFileBytes) {
    require(!loaded.has_value(), "a file longer than any font was loaded");
  } else {
    require(loaded.has_value() == parsed.has_value(), "loading and parsing disagree");
  }
  if (parsed) check_face(*parsed);
  if (loaded) draw_every_size();
  return 0;
}
