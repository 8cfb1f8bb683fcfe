// The titles of the screens, drawn with the installed faces at the sizes the screens use: each
// must land where the layout, placed by eye around other faces, expects it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "screen/font.h"

namespace screen {
namespace {

struct Box {
  int left, top, right, bottom;  // edges included
};

constexpr Box kScreen = {1, 1, Framebuffer::kWidth - 2, Framebuffer::kHeight - 2};
constexpr Box kTitleBox = {54, 30, 586, 80};         // the inner frame across, the outer down
constexpr Box kSplashFigure = {103, 153, 499, 349};  // inside the splash's double lines

struct Title {
  const char* text;
  int font, size, x, y;
  std::optional<int> centre_x;  // where the ink's middle belongs, within kCentreSlack
  Box box = kScreen;            // the ink stays inside
};

constexpr int kCentreSlack = 40;

// Banner, start menu, sign-in form, home menu, about screen, splash, and the title boxes.
const Title kTitles[] = {
    {"Welcome To ZJ Mail Server", 7, 4, 90, 30, 320, kTitleBox},
    {"New User Registration", 7, 4, 100, 30, 320, kTitleBox},
    {"All User Information", 7, 4, 130, 30, 320, kTitleBox},
    {"Compose Mail", 7, 4, 200, 30, 320, kTitleBox},
    {"Inbox Mail Information", 7, 4, 100, 30, 320, kTitleBox},
    {"Sent Mail Information", 7, 4, 130, 30, 320, kTitleBox},
    {"....Message....", 7, 4, 200, 30, 320, kTitleBox},
    {"Welcome To ZJ Mail Server", 7, 4, 90, 80, 320, {54, 54, 586, 146}},
    {" ZJ Mail Server ", 10, 5, 44, 40, 320},
    {"Mail Server ", 10, 5, 120, 90, 305, {13, 13, 627, 467}},
    {"ZJ", 10, 10, 220, 13, 320, {1, 1, 638, 269}},  // above "Mail Server" at y = 270
    {"Mail Server", 10, 5, 150, 270, 320},
    {"Welcome To Mail Server ", 10, 3, 80, 90, 320},
    {"SUBMITED IN PARTIAL FULFILLMENT OF THE REQUIREMENT", 2, 6, 80, 150, 320},
    {"PROJECT REPORT ON", 2, 6, 230, 20, 320},
    {"FOR THE AWARD OF THE DEGREE OF", 2, 6, 160, 175, 320},
    {"''MASTER OF COMPUTER APPLICATION''", 2, 7, 120, 205, 320},
    {"SCHOOL OF ENGINEERING AND TECHNOLOGY,", 2, 6, 140, 330, 320},
    {"Enter Email ID", 2, 6, 150, 200, std::nullopt, {1, 1, 319, 478}},  // its box begins at 320
    {"Enter Password", 2, 6, 150, 250, std::nullopt, {1, 1, 319, 478}},
    {"WELCOME TO MAIL SERVER", 6, 3, 180, 200, 320, kSplashFigure},
    {"PRESENTED BY MIRDAL TORVEN V", 6, 3, 150, 250, 320, kSplashFigure},
};

std::optional<Box> ink_of(const Framebuffer& fb) {
  std::optional<Box> ink;
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      if (fb.at(x, y) == kBlack) continue;
      if (!ink) ink = Box{x, y, x, y};
      ink = Box{std::min(ink->left, x), std::min(ink->top, y), std::max(ink->right, x),
                std::max(ink->bottom, y)};
    }
  return ink;
}

std::string name(const Title& t) {
  return "\"" + std::string(t.text) + "\" font " + std::to_string(t.font) + " size " +
         std::to_string(t.size) + " at (" + std::to_string(t.x) + ", " + std::to_string(t.y) + ")";
}

TEST(FontCalibration, EveryTitleLandsWhereTheLayoutExpectsIt) {
  FontSet fonts({"/usr/share/hershey-fonts"});
  for (const Title& t : kTitles) {
    const Font& font = fonts.select(t.font, t.size);
    ASSERT_NE(&font, &font_8x8()) << name(t) << ": the face did not load";
    Framebuffer fb;
    font.draw(fb, t.x, t.y, t.text, kWhite);
    const auto ink = ink_of(fb);
    ASSERT_TRUE(ink.has_value()) << name(t) << ": no ink";
    if (t.centre_x) {
      EXPECT_NEAR((ink->left + ink->right) / 2, *t.centre_x, kCentreSlack) << name(t);
    }
    EXPECT_GE(ink->left, t.box.left) << name(t);
    EXPECT_LE(ink->right, t.box.right) << name(t);
    EXPECT_GE(ink->top, t.box.top) << name(t);
    EXPECT_LE(ink->bottom, t.box.bottom) << name(t);
  }
}

}  // namespace
}  // namespace screen
