#pragma once
// Pinned pictures of whole screens: indexed PNGs kept in the source tree, compared pixel for
// pixel. A mismatch leaves the picture it got and a difference image for a person to look at.

#include <filesystem>
#include <string>

#include "screen/framebuffer.h"

namespace testing_support {

// Set to 1, the checks write the pictures they get as the golden images instead of comparing.
inline constexpr char kRegenerateGolden[] = "ZJMAIL_REGENERATE_GOLDEN";

struct GoldenResult {
  bool matches = false;
  std::string message;  // why not, and where the pictures to look at are
};

class GoldenImages {
 public:
  // `golden_dir` holds NAME.png; mismatches are written to `mismatch_dir` (made when needed).
  GoldenImages(std::filesystem::path golden_dir, std::filesystem::path mismatch_dir);

  // `actual` against NAME.png. On a mismatch NAME.actual.png and NAME.diff.png are written to
  // the mismatch folder: the difference shows every differing pixel in light red, the pixels
  // that agree dimmed to dark grey (black stays black).
  GoldenResult compare(const std::string& name, const screen::Framebuffer& actual) const;
  // compare(), or with ZJMAIL_REGENERATE_GOLDEN=1 in the environment the picture written as
  // NAME.png.
  GoldenResult check(const std::string& name, const screen::Framebuffer& actual) const;

  std::filesystem::path golden_path(const std::string& name) const;

 private:
  std::filesystem::path golden_dir_, mismatch_dir_;
};

// The difference image described at compare().
screen::Framebuffer difference(const screen::Framebuffer& expected,
                               const screen::Framebuffer& actual);

}  // namespace testing_support
