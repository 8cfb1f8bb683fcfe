/*
 * Checks how FontSet turns a font number and size into a face: where it looks for files, what it
 * gives when one will not load, and what it keeps. The fixture's tests write tiny made-up faces
 * into two scratch directories, so the advance of '!' tells which file was loaded. The plain tests
 * at the end point at the installed faces.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "screen/font.h"

namespace screen {
namespace {

namespace fs = std::filesystem;

const fs::path kInstalledFaces = "/usr/share/hershey-fonts";

// A face whose '!' advances `advance` font units; nothing else matters here.
std::string face_text(int advance) {
  // A bound is a character's distance from 'R', so 20 gives the pair "Rf", 0 to 20. An advance
  // above 44 would pass '~', and the parser would refuse the file.
  const char bounds[] = {'R', static_cast<char>('R' + advance), 0};
  return std::string("12345  1JZ\n12345  3") + bounds + "RFRZ\n";
}

class FontSetTest : public testing::Test {
 protected:
  FontSetTest() {
    char dir_template[] = "/tmp/zjmail-fonts-XXXXXX";
    root_ = mkdtemp(dir_template);
    fs::create_directory(root_ / "driver");
    fs::create_directory(root_ / "current");
  }
  ~FontSetTest() override { fs::remove_all(root_); }

  void write(const char* dir, const char* file, const std::string& text) {
    std::ofstream(root_ / dir / file) << text;
  }
  // FontSet cannot be copied; returning the temporary builds it directly in the caller's variable.
  FontSet fonts() { return FontSet({root_ / "driver", root_ / "current"}); }

  fs::path root_;
};

TEST_F(FontSetTest, AFaceWhoseFileCannotLoadIsTheEightByEight) {
  write("driver", "scriptc.jhf", "not a font\n");
  FontSet set = fonts();
  for (const int font : {2, 6, 7, 10}) {
    const Font& f = set.select(font, 4);
    EXPECT_EQ(&f, &font_8x8()) << "font " << font;
  }
}

TEST_F(FontSetTest, FilesAreSoughtInTheDirectoriesInOrder) {
  write("current", "rowmans.jhf", face_text(20));
  write("current", "scriptc.jhf", face_text(20));
  write("driver", "scriptc.jhf", face_text(10));
  // The count field, columns 6-8, ends in an x, so the whole file is refused.
  write("driver", "futuram.jhf", "12345  xJZ\n");
  write("current", "futuram.jhf", face_text(30));
  FontSet set = fonts();
  EXPECT_EQ(set.select(2, 6).width("!"), 11) << "only the current directory has it";
  // Size 4 of font 7 scales by 1.25: 10 units make 12.5, expected as 13, where the other
  // directory's 20 would give 25.
  EXPECT_EQ(set.select(7, 4).width("!"), 13) << "the driver directory's comes first";
  EXPECT_EQ(set.select(10, 5).width("!"), 60) << "a malformed file is passed over";
}

TEST_F(FontSetTest, EachFaceIsLoadedOnceOnFirstUse) {
  write("driver", "rowmans.jhf", face_text(20));
  FontSet set = fonts();
  write("driver", "futuram.jhf", face_text(20));  // written after the set was made: still found
  ASSERT_NE(&set.select(2, 6), &font_8x8());
  fs::remove(root_ / "driver" / "rowmans.jhf");
  // Fonts 2 and 6 share rowmans.jhf, so this one must be built from the face in memory now that
  // the file is gone.
  EXPECT_NE(&set.select(6, 3), &font_8x8()) << "another font of the same face, loaded already";
  EXPECT_NE(&set.select(10, 5), &font_8x8());
  EXPECT_EQ(&set.select(2, 6), &set.select(2, 6));
}

TEST(FontSet, FontNumbersWithoutAFaceAreTheEightByEight) {
  FontSet set({kInstalledFaces});
  for (const int font : {-1, 0, 1, 3, 4, 5, 8, 9, 11, 12, 100})
    EXPECT_EQ(&set.select(font, 3), &font_8x8()) << "font " << font;
}

TEST(FontSet, SizesGrowTheFaceAndStayWithinOneToTen) {
  FontSet set({kInstalledFaces});
  for (const int font : {2, 6, 7, 10}) {
    ASSERT_NE(&set.select(font, 1), &font_8x8()) << "font " << font;
    for (int size = 2; size <= 10; ++size)
      EXPECT_GT(set.select(font, size).width("Mail"), set.select(font, size - 1).width("Mail"))
          << "font " << font << " size " << size;
    EXPECT_EQ(&set.select(font, 0), &set.select(font, 1)) << "font " << font;
    EXPECT_EQ(&set.select(font, 11), &set.select(font, 10)) << "font " << font;
  }
}

}  // namespace
}  // namespace screen
