// Writes the built-in bitmap glyph tables, in code page 437 order, from two gzip'd console fonts.
// Usage: psf2cpp FONT8x8.psf.gz FONT8x16.psf.gz OUT.cpp
//
// The fonts are PSF version 1: the magic bytes 0x36 0x04, a mode byte (bit 0: 512 glyphs, else
// 256; bit 1: a Unicode table follows), the glyph height in bytes; then the glyphs, one byte a
// row, bit 7 leftmost; then the table: for each glyph its code points as 16-bit little-endian
// values ended by 0xFFFF, where 0xFFFE starts sequences of combined code points (not used here).

#include <zlib.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "screen/cp437.h"
#include "tools/own_glyphs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Psf {
  int height = 0;
  std::vector<Glyph> glyphs;
  std::map<char32_t, int> glyph_of;  // the first glyph for each code point
};

struct Table {
  int height = 0;
  std::array<Glyph, 256> glyphs;
  std::array<bool, 256> found{};
};

std::optional<Bytes> read_gzip(const char* path) {
  gzFile in = gzopen(path, "rb");
  if (!in) return std::nullopt;
  Bytes bytes;
  std::uint8_t buffer[4096];
  int n;
  while ((n = gzread(in, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  const bool ok = n == 0;
  gzclose(in);
  if (!ok) return std::nullopt;
  return bytes;
}

std::optional<std::map<char32_t, int>> parse_unicode_table(const Bytes& b, std::size_t at,
                                                           int glyph_count) {
  std::map<char32_t, int> glyph_of;
  bool in_sequence = false;
  for (int glyph = 0; glyph < glyph_count; at += 2) {
    if (at + 1 >= b.size()) return std::nullopt;
    const unsigned v = b[at] | b[at + 1] << 8;
    if (v == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (v == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      glyph_of.emplace(v, glyph);
    }
  }
  return glyph_of;
}

std::optional<Psf> parse_psf(const Bytes& b) {
  if (b.size() < 4 || b[0] != 0x36 || b[1] != 0x04 || !(b[2] & 2) || b[3] == 0) return std::nullopt;
  Psf psf;
  psf.height = b[3];
  const int count = b[2] & 1 ? 512 : 256;
  const std::size_t table_at = 4 + static_cast<std::size_t>(count) * psf.height;
  if (b.size() < table_at) return std::nullopt;
  for (int g = 0; g < count; ++g) {
    const auto first = b.begin() + 4 + g * psf.height;
    psf.glyphs.emplace_back(first, first + psf.height);
  }
  auto glyph_of = parse_unicode_table(b, table_at, count);
  if (!glyph_of) return std::nullopt;
  psf.glyph_of = std::move(*glyph_of);
  return psf;
}

// Symbols some fonts hold only under a near-identical code point.
std::optional<int> find_glyph(const Psf& psf, char32_t c) {
  static const std::map<char32_t, char32_t> kAlternates = {{0x25BA, 0x25B6}, {0x25C4, 0x25C0}};
  auto it = psf.glyph_of.find(c);
  if (it == psf.glyph_of.end() && kAlternates.contains(c))
    it = psf.glyph_of.find(kAlternates.at(c));
  if (it == psf.glyph_of.end()) return std::nullopt;
  return it->second;
}

Table cp437_table(const Psf& psf) {
  Table t;
  t.height = psf.height;
  for (int b = 0; b < 256; ++b) {
    const auto g = b == 0 ? std::nullopt : find_glyph(psf, screen::cp437_to_unicode(b));
    t.found[b] = g.has_value() && !font_glyph_is_wrong(psf.height, b);
    t.glyphs[b] = g ? psf.glyphs[*g] : Glyph(psf.height, 0);
  }
  return t;
}

// Glyphs made from a neighbour in the table, or drawn by geometry: the block elements.
std::optional<Glyph> derived_glyph(const Table& t, int byte) {
  const int h = t.height, half = t.height / 2;
  Glyph g(h, 0);
  switch (byte) {
    case 0xA9:  // reversed not sign: the not sign mirrored
      if (!t.found[0xAA]) return std::nullopt;
      for (int r = 0; r < h; ++r)
        for (int col = 0; col < 8; ++col)
          if (t.glyphs[0xAA][r] & (0x80 >> col)) g[r] |= 0x01 << col;
      return g;
    case 0xB2:  // dark shade: the light shade inverted
      if (!t.found[0xB0]) return std::nullopt;
      for (int r = 0; r < h; ++r) g[r] = ~t.glyphs[0xB0][r];
      return g;
    case 0xDC:
      for (int r = half; r < h; ++r) g[r] = 0xFF;
      return g;
    case 0xDD:
      for (int r = 0; r < h; ++r) g[r] = 0xF0;
      return g;
    case 0xDE:
      for (int r = 0; r < h; ++r) g[r] = 0x0F;
      return g;
    case 0xDF:
      for (int r = 0; r < half; ++r) g[r] = 0xFF;
      return g;
  }
  return std::nullopt;
}

// An open box, so that a character no font can show is never silently blank.
Glyph box_glyph(int height) {
  Glyph g(height, 0x82);
  g[1] = g[height - 2] = 0xFE;
  g[0] = g[height - 1] = 0;
  return g;
}

// Gives every printable character a glyph; bytes 0-31 keep theirs only when the font has one.
void fill_missing(Table& t) {
  for (int b = 32; b < 256; ++b) {
    if (t.found[b]) continue;
    auto g = own_glyph(t.height, b);
    assert(!g || static_cast<int>(g->size()) == t.height);
    if (!g) g = derived_glyph(t, b);
    if (!g) {
      std::fprintf(stderr, "psf2cpp: no glyph for code page byte 0x%02X, using a box\n", b);
      g = box_glyph(t.height);
    }
    t.glyphs[b] = *g;
  }
}

void write_table(std::ostream& out, const char* type, const char* name, const Table& t) {
  out << "const std::array<" << type << ", 256> " << name << " = {{\n";
  char hex[8];
  for (int b = 0; b < 256; ++b) {
    out << "    {{";
    for (int r = 0; r < t.height; ++r) {
      std::snprintf(hex, sizeof hex, "0x%02X", t.glyphs[b][r]);
      out << (r ? ", " : "") << hex;
    }
    std::snprintf(hex, sizeof hex, "%02X", b);
    out << "}},  // " << hex << "\n";
  }
  out << "}};\n\n";
}

std::optional<Table> load_table(const char* path, int height) {
  const auto bytes = read_gzip(path);
  const auto psf = bytes ? parse_psf(*bytes) : std::nullopt;
  if (!psf || psf->height != height) {
    std::fprintf(stderr,
                 "psf2cpp: %s: not a gzip'd PSF 1 font of 8x%d glyphs with a Unicode "
                 "table\n",
                 path, height);
    return std::nullopt;
  }
  Table t = cp437_table(*psf);
  fill_missing(t);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: psf2cpp FONT8x8.psf.gz FONT8x16.psf.gz OUT.cpp\n");
    return 2;
  }
  const auto small = load_table(argv[1], 8), large = load_table(argv[2], 16);
  if (!small || !large) return 1;
  std::ofstream out(argv[3]);
  out << "// Generated by tools/psf2cpp from " << argv[1] << " and " << argv[2] << ".\n"
      << "#include \"screen/glyph_tables.h\"\n\nnamespace screen {\n\n";
  write_table(out, "Glyph8x8", "kGlyphs8x8", *small);
  write_table(out, "Glyph8x16", "kGlyphs8x16", *large);
  out << "}  // namespace screen\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "psf2cpp: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
