#include "app/icon.h"

#include <utility>

#include "app/banner.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"
#include "screen/palette.h"

namespace app {
namespace {

// The banner's "Mail Server" starts at this row; the "ZJ" stands above it.
constexpr int kMailServerTop = 270;

}  // namespace

screen::Icon banner_icon(int size, std::vector<std::filesystem::path> font_dirs) {
  screen::HeadlessBackend no_display{""};
  screen::DeviceOptions options;
  options.font_dirs = std::move(font_dirs);
  screen::Device device(no_display, options);
  screen::install(&device);
  logoscreen();  // draws only: it never waits, so nothing is thrown
  const screen::Framebuffer picture = device.picture();
  screen::install(nullptr);
  // White on the banner's blue: its own dark grey on black vanishes on a dark panel.
  return screen::badge_icon(picture, 0, kMailServerTop, size, screen::kBlue, screen::kWhite);
}

}  // namespace app
