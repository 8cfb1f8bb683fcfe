#pragma once
// The picture a page's canvas shows, read back as the 640x480 framebuffer of palette colours
// that the headless program pins, so that a browser's screen compares with the golden images.

#include <chrono>
#include <optional>
#include <string>

#include "screen/framebuffer.h"
#include "testing/devtools.h"

namespace testing_support {

struct PagePicture {
  std::optional<screen::Framebuffer> picture;
  std::string problem;  // why there is none: no such canvas, a wrong size, a foreign colour
};

// The canvas `canvas_id` of the page, every pixel one of the 16 palette colours, fully opaque.
PagePicture page_picture(Page& page, const std::string& canvas_id = "screen");

// Reads the canvas every few milliseconds until it shows `expected`; the last picture read
// (or why none could be) when it has not after `limit`, nothing when it has.
std::optional<PagePicture> wait_for_picture(Page& page, const screen::Framebuffer& expected,
                                            std::chrono::milliseconds limit);

}  // namespace testing_support
