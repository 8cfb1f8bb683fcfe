#pragma once
// The pictures sent to the page. A frame is one message:
//
//   byte 0      kind: 1 a band of the picture itself, 2 a band to XOR into what the page shows
//   bytes 1-2   the band's first row, little-endian
//   bytes 3-4   its number of rows, little-endian (1 to 480)
//   the rest    a zlib stream of the band's pixels, two a byte, the left one in the high nibble
//
// The first frame is the whole picture; after it only the band from the first row that changed
// to the last, XORed with the picture before it, so that what did not change is zeros and
// deflates to almost nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "screen/framebuffer.h"

namespace screen::web {

enum class FrameKind : std::uint8_t { kWhole = 1, kChange = 2 };

inline constexpr std::size_t kFrameHeader = 5;

// The frame that takes a page showing `shown` (nothing: a page that shows nothing yet) to
// `now`; empty when nothing changed.
std::string encode_frame(const Framebuffer* shown, const Framebuffer& now);

// Applies a frame to `picture`, as the page does; false, leaving `picture` as it may have got
// to, for a malformed one.
[[nodiscard]] bool apply_frame(std::string_view frame, Framebuffer& picture);

}  // namespace screen::web
