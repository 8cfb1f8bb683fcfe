#include "screen/hershey.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace screen {
namespace {

// Four glyphs: the blank; '!' a vertical stroke; '"' two bars, its line wrapped after the
// second pair so the continuation starts with the pen lift; '#' bounds with no advance.
constexpr const char* kFixture =
    "12345  1JZ\n"
    "12345  3NVRFRZ\n"
    "12345  6JZLFXF\n"
    " RLZXZ\n"
    "12345  3RRPFTZ\n";

std::vector<std::vector<StrokePoint>> strokes(std::initializer_list<std::vector<StrokePoint>> s) {
  return s;
}

TEST(Jhf, ParsesBoundsStrokesAndWrappedLines) {
  const auto face = parse_jhf(kFixture);
  ASSERT_TRUE(face.has_value());
  ASSERT_EQ(face->glyphs.size(), 4u);
  EXPECT_EQ(face->glyphs[0].right - face->glyphs[0].left, 16);
  EXPECT_TRUE(face->glyphs[0].strokes.empty());
  EXPECT_EQ(face->glyphs[1].left, -4);
  EXPECT_EQ(face->glyphs[1].right, 4);
  EXPECT_EQ(face->glyphs[1].strokes, strokes({{{0, -12}, {0, 8}}}));
  EXPECT_EQ(face->glyphs[2].strokes, strokes({{{-6, -12}, {6, -12}}, {{-6, 8}, {6, 8}}}));
  EXPECT_EQ(face->top, -12);
  EXPECT_EQ(face->bottom, 8);
}

TEST(Jhf, BoundsWithoutAdvanceAreWidenedToTheInk) {
  const auto face = parse_jhf(kFixture);
  ASSERT_TRUE(face.has_value());
  EXPECT_EQ(face->glyphs[3].left, -2);
  EXPECT_EQ(face->glyphs[3].right, 2);
}

TEST(Jhf, CarriageReturnsAndBlankLinesAreIgnored) {
  std::string text = kFixture;
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2)
    text.insert(at, "\r");
  const auto crlf = parse_jhf(text + "\r\n\r\n");
  ASSERT_TRUE(crlf.has_value());
  ASSERT_EQ(crlf->glyphs.size(), 4u);
  EXPECT_EQ(crlf->glyphs[2].strokes, parse_jhf(kFixture)->glyphs[2].strokes);
}

TEST(Jhf, MalformedTextGivesNothing) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"empty", ""},
      {"only blank lines", "\n  \n"},
      {"short header", "123\n"},
      {"count not a number", "12345  xJZ\n"},
      {"count zero", "12345  0JZ\n"},
      {"last glyph cut short", "12345  1JZ\n12345  3NVRF\n"},
      {"glyph cut short before the next", "12345  3NVRF\n12345  1JZ\n"},
      {"control character as coordinate", "12345  2JZR\x01\n"},
      {"characters after the pairs", "12345  1JZQQ\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse_jhf(c.text).has_value()) << c.name;
}

TEST(Jhf, LoadsAFileAndFailsOnAMissingOne) {
  char dir_template[] = "/tmp/zjmail-jhf-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::filesystem::path dir = dir_template;
  std::ofstream(dir / "face.jhf") << kFixture;
  const auto face = load_jhf(dir / "face.jhf");
  EXPECT_TRUE(face.has_value() && face->glyphs.size() == 4);
  EXPECT_FALSE(load_jhf(dir / "missing.jhf").has_value());
  EXPECT_FALSE(load_jhf(dir).has_value()) << "a directory";
  std::filesystem::remove_all(dir);
}

// A font file is only read: a second name does no harm, but a link, a FIFO (which would block
// the open) or a device (which never ends) is passed over, as is a file longer than any font.
TEST(Jhf, LoadsOnlyARegularFileOfAFontsSize) {
  char dir_template[] = "/tmp/zjmail-jhf-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::filesystem::path dir = dir_template;
  std::ofstream(dir / "face.jhf") << kFixture;
  std::filesystem::create_hard_link(dir / "face.jhf", dir / "second.jhf");
  std::filesystem::create_symlink(dir / "face.jhf", dir / "link.jhf");
  std::filesystem::create_symlink("/dev/zero", dir / "zero.jhf");
  ASSERT_EQ(mkfifo((dir / "fifo.jhf").c_str(), 0600), 0);
  // Blank lines are ignored, so only the length tells these two apart.
  const std::string padded = std::string(kFixture) + std::string(kMaxFontFileBytes, '\n');
  std::ofstream(dir / "largest.jhf") << padded.substr(0, kMaxFontFileBytes);
  std::ofstream(dir / "longer.jhf") << padded.substr(0, kMaxFontFileBytes + 1);
  EXPECT_TRUE(load_jhf(dir / "second.jhf").has_value());
  EXPECT_TRUE(load_jhf(dir / "largest.jhf").has_value());
  for (const char* refused : {"link.jhf", "zero.jhf", "fifo.jhf", "longer.jhf"})
    EXPECT_FALSE(load_jhf(dir / refused).has_value()) << refused;
  EXPECT_FALSE(load_jhf("/dev/zero").has_value());
  std::filesystem::remove_all(dir);
}

// The installed data: every face the program uses, and the one with the faulty "J".
TEST(Jhf, InstalledFacesLoad) {
  const std::filesystem::path dir = "/usr/share/hershey-fonts";
  for (const char* name : {"rowmans.jhf", "scriptc.jhf", "futuram.jhf", "rowmant.jhf"}) {
    const auto face = load_jhf(dir / name);
    ASSERT_TRUE(face.has_value()) << name;
    ASSERT_GE(face->glyphs.size(), 95u) << name;
    const StrokeGlyph& j = face->glyphs['J' - 32];
    EXPECT_GT(j.right - j.left, 0) << name;
    EXPECT_LT(face->top, face->bottom) << name;
  }
}

}  // namespace
}  // namespace screen
