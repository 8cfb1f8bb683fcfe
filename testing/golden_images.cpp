/*
 * Checks a drawn screen against a PNG kept on disk or, when the environment asks for it, writes
 * the screen as that PNG. check() chooses between the two. compare() reads the expected picture
 * and, when the screens differ, reports where and leaves two pictures for a person. A GoldenImages
 * object holds just its two folders, so what calls share is the files there, whose names come from
 * `name`; two checks under one name use the same files.
 */
#include "testing/golden_images.h"

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "screen/png_image.h"

namespace testing_support {
namespace fs = std::filesystem;
using screen::Framebuffer;

namespace {

// The value must be exactly "1": unset, empty or "true" all leave the comparison on.
bool regenerating() {
  const char* value = std::getenv(kRegenerateGolden);
  return value != nullptr && std::string_view(value) == "1";
}

GoldenResult failed(std::string message) { return {false, std::move(message)}; }

}  // namespace

GoldenImages::GoldenImages(fs::path golden_dir, fs::path mismatch_dir)
    : golden_dir_(std::move(golden_dir)), mismatch_dir_(std::move(mismatch_dir)) {}

fs::path GoldenImages::golden_path(const std::string& name) const {
  return golden_dir_ / (name + ".png");
}

// The mismatch is tested before black, so a pixel that is black where white was expected still
// turns light red.
Framebuffer difference(const Framebuffer& expected, const Framebuffer& actual) {
  Framebuffer diff;
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      const screen::Colour shown = actual.at(x, y);
      diff.put_pixel(x, y,
                     shown != expected.at(x, y) ? screen::kLightRed
                     : shown == screen::kBlack  ? screen::kBlack
                                                : screen::kDarkGrey);
    }
  }
  return diff;
}

GoldenResult GoldenImages::compare(const std::string& name, const Framebuffer& actual) const {
  const fs::path golden = golden_path(name);
  const auto expected = screen::read_png(golden.string());
  // Returns before the mismatch folder is touched, so pictures from an earlier run stay there.
  if (!expected)
    return failed("no golden image " + golden.string() + "; make one with " + kRegenerateGolden +
                  "=1 (make golden)");
  const fs::path got = mismatch_dir_ / (name + ".actual.png");
  const fs::path diff = mismatch_dir_ / (name + ".diff.png");
  // The error_code overloads keep a file that is not there, or cannot be removed, from throwing;
  // the verdict does not depend on it.
  std::error_code ec;
  if (*expected == actual) {  // what an earlier mismatch left would only mislead
    fs::remove(got, ec);
    fs::remove(diff, ec);
    return {true, ""};
  }

  int differing = 0, first_x = -1, first_y = -1;
  for (int y = 0; y < Framebuffer::kHeight; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; ++x) {
      if (expected->at(x, y) == actual.at(x, y)) continue;
      // The old count is tested, so the first difference alone sets the position. Rows are scanned
      // from the top: differences at (5, 2) and (1, 3) report (5, 2).
      if (differing++ == 0) first_x = x, first_y = y;
    }
  }
  std::string message = name + ": " + std::to_string(differing) +
                        " pixels differ from the golden image, the first at (" +
                        std::to_string(first_x) + ", " + std::to_string(first_y) + ")";
  fs::create_directories(mismatch_dir_, ec);
  const base::Status wrote_got = screen::write_png(got.string(), actual);
  // Both pictures are tried even if one fails; when both fail, the message gives the first one's
  // reason.
  const base::Status wrote_diff = screen::write_png(diff.string(), difference(*expected, actual));
  if (wrote_got.ok() && wrote_diff.ok())
    message += "; see " + got.string() + " and " + diff.string();
  else
    message += "; " + (wrote_got.ok() ? wrote_diff : wrote_got).message();
  return failed(message);
}

GoldenResult GoldenImages::check(const std::string& name, const Framebuffer& actual) const {
  if (!regenerating()) return compare(name, actual);
  std::error_code ec;
  fs::create_directories(golden_dir_, ec);
  const base::Status wrote = screen::write_png(golden_path(name).string(), actual);
  // Nothing is compared here: a picture that was written counts as a match.
  return {wrote.ok(), wrote.message()};
}

}  // namespace testing_support
