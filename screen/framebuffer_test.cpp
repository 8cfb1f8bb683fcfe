/*
 * Checks drawing by counting the pixels of one colour on an otherwise black buffer, so a stray or
 * missing pixel shows even where no single position is looked at.
 */
#include "screen/framebuffer.h"

#include <gtest/gtest.h>

namespace screen {
namespace {

int count(const Framebuffer& fb, Colour c) {
  int n = 0;
  for (int y = 0; y < Framebuffer::kHeight; ++y)
    for (int x = 0; x < Framebuffer::kWidth; ++x) n += fb.at(x, y) == c;
  return n;
}

TEST(Framebuffer, LineIncludesBothEndsInEitherDirection) {
  Framebuffer fb;
  fb.line(550, 350, 400, 350, kGreen);
  EXPECT_EQ(fb.at(550, 350), kGreen);
  EXPECT_EQ(fb.at(400, 350), kGreen);
  EXPECT_EQ(count(fb, kGreen), 151);
}

TEST(Framebuffer, DegenerateLineIsOnePixel) {
  Framebuffer fb;
  fb.line(100, 100, 100, 100, kGreen);
  EXPECT_EQ(count(fb, kGreen), 1);
}

TEST(Framebuffer, RectangleIsAnOutline) {
  Framebuffer fb;
  fb.rectangle(50, 30, 590, 80, kWhite);
  EXPECT_EQ(fb.at(50, 30), kWhite);
  EXPECT_EQ(fb.at(590, 80), kWhite);
  EXPECT_EQ(fb.at(300, 55), kBlack);
  // Two full rows of 541 pixels (590 - 50 + 1) and two columns of 49, their corners already
  // counted in the rows.
  EXPECT_EQ(count(fb, kWhite), 2 * 541 + 2 * 49);
}

TEST(Framebuffer, BarFillsEdgesAndClipsToTheScreen) {
  Framebuffer fb;
  fb.bar(200, 200, 460, 285, kWhite);
  EXPECT_EQ(count(fb, kWhite), 261 * 86);
  fb.clear();
  fb.bar(630, 470, 700, 500, kWhite);
  // Only columns 630-639 and rows 470-479 are on the screen.
  EXPECT_EQ(count(fb, kWhite), 10 * 10);
}

}  // namespace
}  // namespace screen
