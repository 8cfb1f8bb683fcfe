/*
 * Turns the step from one picture to the next into a compressed message, and such a message back
 * into pixels. encode_frame narrows the picture to the band of rows that differ, packs and
 * deflates it, then puts the header in front; apply_frame checks the header, inflates the band and
 * writes it pixel by pixel. XOR undoes itself only against the same picture, so change frames must
 * be applied in order, with none left out.
 */
#include "screen/web/frame_codec.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace screen::web {
namespace {

// Pixels are packed in pairs, so the width must be even: 640 pixels make 320 bytes.
constexpr int kRowBytes = Framebuffer::kWidth / 2;

// The rows [first, end) of `now`, packed two pixels a byte, XORed with `shown` when given.
std::vector<std::uint8_t> pack_band(const Framebuffer* shown, const Framebuffer& now, int first,
                                    int end) {
  std::vector<std::uint8_t> band(static_cast<std::size_t>(end - first) * kRowBytes);
  const std::uint8_t* from = now.data() + first * Framebuffer::kWidth;
  const std::uint8_t* was = shown ? shown->data() + first * Framebuffer::kWidth : nullptr;
  for (std::size_t i = 0; i < band.size(); ++i, from += 2) {
    // Each pixel is cut to four bits so that neither spills into the other: 14 and 1 give 0xE1.
    std::uint8_t pair = static_cast<std::uint8_t>((from[0] & 0x0F) << 4 | (from[1] & 0x0F));
    if (was) {
      pair ^= static_cast<std::uint8_t>((was[0] & 0x0F) << 4 | (was[1] & 0x0F));
      was += 2;
    }
    band[i] = pair;
  }
  return band;
}

bool row_same(const Framebuffer& a, const Framebuffer& b, int row) {
  const std::size_t at = static_cast<std::size_t>(row) * Framebuffer::kWidth;
  return std::memcmp(a.data() + at, b.data() + at, Framebuffer::kWidth) == 0;
}

void put_u16(std::string& out, int value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

// The casts keep a byte above 0x7F from turning negative where char is signed: 480 travels as E0
// 01 and is read as 224 + 256. The caller checks that both bytes exist.
int get_u16(std::string_view in, std::size_t at) {
  return static_cast<unsigned char>(in[at]) | static_cast<unsigned char>(in[at + 1]) << 8;
}

}  // namespace

std::string encode_frame(const Framebuffer* shown, const Framebuffer& now) {
  int first = 0, end = Framebuffer::kHeight;
  if (shown) {
    while (first < end && row_same(*shown, now, first)) ++first;
    // Must stay ahead of the scan from the bottom, which has no bound of its own and stops only at
    // a row that differs.
    if (first == end) return {};
    while (row_same(*shown, now, end - 1)) --end;
  }
  const std::vector<std::uint8_t> band = pack_band(shown, now, first, end);
  // The worst-case size for the buffer; compress2 replaces it with the length really written, to
  // which the frame is then cut.
  uLongf packed_size = compressBound(static_cast<uLong>(band.size()));
  std::string frame(kFrameHeader + packed_size, '\0');
  // Level 1: the bands are mostly runs, which the fastest level packs nearly as well.
  compress2(reinterpret_cast<Bytef*>(frame.data() + kFrameHeader), &packed_size, band.data(),
            static_cast<uLong>(band.size()), 1);
  frame.resize(kFrameHeader + packed_size);
  std::string header(1, static_cast<char>(shown ? FrameKind::kChange : FrameKind::kWhole));
  put_u16(header, first);
  put_u16(header, end - first);
  frame.replace(0, kFrameHeader, header);
  return frame;
}

bool apply_frame(std::string_view frame, Framebuffer& picture) {
  if (frame.size() < kFrameHeader) return false;
  const auto kind = static_cast<FrameKind>(frame[0]);
  if (kind != FrameKind::kWhole && kind != FrameKind::kChange) return false;
  const int first = get_u16(frame, 1), rows = get_u16(frame, 3);
  // Row 1 with 480 rows ends at 481 and is refused. Two 16-bit values cannot overflow the sum.
  if (rows < 1 || first + rows > Framebuffer::kHeight) return false;
  std::vector<std::uint8_t> band(static_cast<std::size_t>(rows) * kRowBytes);
  // Goes in as the room in the band and comes out as the bytes inflated, so a stream too short for
  // its rows is caught as well as one too long.
  uLongf size = static_cast<uLongf>(band.size());
  const auto* packed = reinterpret_cast<const Bytef*>(frame.data() + kFrameHeader);
  if (uncompress(band.data(), &size, packed, static_cast<uLong>(frame.size() - kFrameHeader)) !=
          Z_OK ||
      size != band.size())
    return false;
  std::size_t i = 0;
  for (int y = first; y < first + rows; ++y) {
    for (int x = 0; x < Framebuffer::kWidth; x += 2, ++i) {
      const auto left = static_cast<Colour>(band[i] >> 4),
                 right = static_cast<Colour>(band[i] & 15);
      if (kind == FrameKind::kWhole) {
        picture.put_pixel(x, y, left);
        picture.put_pixel(x + 1, y, right);
      } else {
        // Where the page shows 14 and the next picture has 11, the frame carries 5, and 14 ^ 5
        // gives 11.
        picture.put_pixel(x, y, picture.at(x, y) ^ left);
        picture.put_pixel(x + 1, y, picture.at(x + 1, y) ^ right);
      }
    }
  }
  return true;
}

}  // namespace screen::web
