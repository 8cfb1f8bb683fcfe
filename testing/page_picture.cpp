/*
 * Reads a browser canvas back into a framebuffer by running a script in the page. The script turns
 * each pixel into one character, so the picture crosses from the page as a single string, which
 * page_picture() decodes into palette colours. Whatever prevents that comes back as a problem text
 * in place of a picture. wait_for_picture() repeats the read until the expected picture shows or
 * time runs out.
 */
#include "testing/page_picture.h"

#include <thread>

#include "screen/palette.h"

namespace testing_support {
namespace {

// The script that reads the canvas: one character a pixel, '0' + the palette index, or 'x' for
// a colour of no index (or one not fully opaque), so a whole picture is one string.
std::string reading_script(const std::string& canvas_id) {
  // Each colour becomes one number, red in the high byte: 170, 0, 0 gives 11141120. The script
  // packs canvas pixels the same way, so the two orders must agree.
  std::string palette = "[";
  for (const screen::Rgb& c : screen::kPalette)
    palette += std::to_string((c.r << 16) | (c.g << 8) | c.b) + ",";
  // Overwrites the comma after the last colour, so "[0,255," becomes "[0,255]".
  palette.back() = ']';
  return "(() => {"
         "const c = document.getElementById('" +
         canvas_id +
         "');"
         "if (!c || !c.getContext) return {problem: 'the page has no canvas #" +
         canvas_id +
         "'};"
         "if (c.width !== 640 || c.height !== 480)"
         "  return {problem: 'the canvas is ' + c.width + 'x' + c.height + ', not 640x480'};"
         "const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;"
         "const index = new Map(" +
         palette +
         ".map((rgb, i) => [rgb, i]));"
         "const out = new Uint8Array(640 * 480);"
         "for (let p = 0, q = 0; p < out.length; ++p, q += 4) {"
         "  const i = d[q + 3] === 255 ? index.get((d[q] << 16) | (d[q + 1] << 8) | d[q + 2])"
         "                             : undefined;"
         "  out[p] = i === undefined ? 120 : 48 + i;"
         "}"
         "return {pixels: new TextDecoder().decode(out)};"
         "})()";
}

}  // namespace

PagePicture page_picture(Page& page, const std::string& canvas_id) {
  const DevJson read = page.evaluate(reading_script(canvas_id));
  if (!read.is_object()) return {std::nullopt, "the canvas could not be read"};
  if (read.contains("problem")) return {std::nullopt, read["problem"].get<std::string>()};
  // The script has already refused other sizes, so the string holds 640 * 480 characters, row by
  // row.
  const std::string pixels = read["pixels"].get<std::string>();
  screen::Framebuffer picture;
  for (int y = 0; y < screen::Framebuffer::kHeight; ++y) {
    for (int x = 0; x < screen::Framebuffer::kWidth; ++x) {
      const char p = pixels[static_cast<std::size_t>(y * screen::Framebuffer::kWidth + x)];
      if (p == 'x')
        return {std::nullopt, "the canvas shows a colour of no palette index at (" +
                                  std::to_string(x) + ", " + std::to_string(y) + ")"};
      // Indexes above 9 run on past the digits: ':' is 10 and '?' is 15. 'x' lies well beyond
      // these, so it cannot be mistaken for a colour.
      picture.put_pixel(x, y, static_cast<screen::Colour>(p - '0'));
    }
  }
  return {picture, ""};
}

std::optional<PagePicture> wait_for_picture(Page& page, const screen::Framebuffer& expected,
                                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    PagePicture read = page_picture(page);
    if (read.picture && *read.picture == expected) return std::nullopt;
    // The deadline is tested after a read, so even a limit of zero reads the canvas once, and the
    // result returned is the latest one.
    if (std::chrono::steady_clock::now() >= deadline) return read;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace testing_support
