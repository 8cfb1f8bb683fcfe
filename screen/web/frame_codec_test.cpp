/*
 * Runs frames through encode_frame and apply_frame and compares the resulting page with the
 * picture that was encoded. The cases cover a first frame, a small change, a run of changes that
 * build on each other, an unchanged picture and damaged frames.
 */
#include "screen/web/frame_codec.h"

#include <gtest/gtest.h>

namespace screen::web {
namespace {

// A picture with something in every colour, so that both nibbles of a byte are exercised.
Framebuffer drawn_picture() {
  Framebuffer picture;
  // Each bar is 39 columns wide, from an even column to an even one, so the odd column after it
  // keeps the background and shares a byte with the bar's last column.
  for (int c = 0; c < 16; ++c) picture.bar(c * 40, 0, c * 40 + 38, 479, static_cast<Colour>(c));
  picture.line(0, 0, 639, 479, kWhite);
  picture.put_pixel(1, 100, kYellow);  // an odd column: the low nibble alone
  return picture;
}

TEST(FrameCodec, TheFirstFrameIsTheWholePicture) {
  const Framebuffer picture = drawn_picture();
  const std::string frame = encode_frame(nullptr, picture);
  ASSERT_GE(frame.size(), kFrameHeader);
  EXPECT_EQ(frame[0], static_cast<char>(FrameKind::kWhole));
  Framebuffer page;
  page.bar(0, 0, 639, 479, kRed);  // whatever the page showed before is replaced
  ASSERT_TRUE(apply_frame(frame, page));
  EXPECT_EQ(page, picture);
}

TEST(FrameCodec, AChangeCarriesOnlyTheRowsThatChanged) {
  const Framebuffer before = drawn_picture();
  Framebuffer after = before;
  after.bar(100, 200, 107, 215, kLightCyan);  // a character typed: 16 rows
  const std::string frame = encode_frame(&before, after);
  ASSERT_GE(frame.size(), kFrameHeader);
  EXPECT_EQ(frame[0], static_cast<char>(FrameKind::kChange));
  EXPECT_EQ(static_cast<unsigned char>(frame[1]) | static_cast<unsigned char>(frame[2]) << 8, 200);
  EXPECT_EQ(static_cast<unsigned char>(frame[3]) | static_cast<unsigned char>(frame[4]) << 8, 16);
  // The band is 16 rows of 320 bytes, 5120 before deflating.
  EXPECT_LT(frame.size(), 100u) << "a small change deflates to a few bytes";
  Framebuffer page = before;
  ASSERT_TRUE(apply_frame(frame, page));
  EXPECT_EQ(page, after);
}

TEST(FrameCodec, ASequenceOfChangesKeepsThePageEqualToTheProgram) {
  Framebuffer program, page;
  const Framebuffer* shown = nullptr;
  Framebuffer last;
  for (int step = 0; step < 20; ++step) {
    program.line(step * 30, 479 - step * 20, 639 - step * 7, step * 11,
                 static_cast<Colour>(step % 16));
    if (step % 5 == 0) program.scroll_up(16);
    const std::string frame = encode_frame(shown, program);
    // An empty result is no frame: apply_frame would refuse it as shorter than a header.
    if (frame.empty()) continue;
    ASSERT_TRUE(apply_frame(frame, page)) << "step " << step;
    ASSERT_EQ(page, program) << "step " << step;
    // A copy, because the next step draws into program while the encoder still needs the picture
    // the page holds. shown points at this copy from the first frame on.
    last = program;
    shown = &last;
  }
}

TEST(FrameCodec, NothingChangedSendsNothing) {
  const Framebuffer picture = drawn_picture();
  EXPECT_EQ(encode_frame(&picture, picture), "");
}

TEST(FrameCodec, MalformedFramesAreRefused) {
  const std::string good = encode_frame(nullptr, drawn_picture());
  // The last four bytes of a zlib stream are its checksum, so the cut frame has a sound header but
  // an incomplete stream.
  std::string wrong_kind = good, too_many_rows = good, cut = good.substr(0, good.size() - 4);
  wrong_kind[0] = 7;
  too_many_rows[1] = 1;  // rows 1-480: beyond the picture
  for (const std::string& frame : {std::string("\x01\x00"), wrong_kind, too_many_rows, cut}) {
    Framebuffer page;
    EXPECT_FALSE(apply_frame(frame, page)) << "a frame of " << frame.size() << " bytes";
  }
}

}  // namespace
}  // namespace screen::web
