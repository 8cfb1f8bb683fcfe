/*
 * Writes framebuffers and icons as 8-bit palette PNGs through libpng, and reads back those of
 * screen size. Both write_png overloads meet in write_indexed_png, which opens the output, sets
 * the palette and streams the rows. Pixel bytes are the palette indices themselves, so nothing is
 * converted on the way out. Writing reports failure as a Status, reading as an empty optional.
 */
#include "screen/png_image.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/posix_file.h"
#include "screen/palette.h"

namespace screen {
namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A private file is its owner's alone, whatever stood under the name before.
File open_output(const std::string& path, bool owner_only, base::Status* status) {
  if (!owner_only) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) *status = base::Status::error("cannot write " + path + ": " + std::strerror(errno));
    return file;
  }
  int fd = -1;
  const base::Status opened = base::open_private_output(path, &fd);
  if (!opened.ok()) {
    *status = base::Status::error("cannot write " + path + ": " + opened.message());
    return nullptr;
  }
  // On success the stream owns fd and closes it. On failure the descriptor still has to be closed
  // here, after errno has been read, since close may change it.
  File file(::fdopen(fd, "wb"));
  if (!file) {
    *status = base::Status::error("cannot write " + path + ": " + std::strerror(errno));
    ::close(fd);
  }
  return file;
}

base::Status write_indexed_png(const std::string& path, int width, int height,
                               const std::uint8_t* pixels, bool owner_only, bool with_clear) {
  base::Status opened = base::Status::success();
  File file = open_output(path, owner_only, &opened);
  if (!file) return opened;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports an error by jumping back to this setjmp, so a failure in a later encoding call
  // lands in this branch. A missing struct takes the same branch before setjmp is reached.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return base::Status::error("cannot encode " + path);
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // An icon's kClear is a 17th entry, fully transparent; a screen has no use for it.
  png_color colours[17];
  for (int i = 0; i < 16; ++i) colours[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  colours[16] = {0, 0, 0};
  png_set_PLTE(png, info, colours, with_clear ? 17 : 16);
  if (with_clear) {
    png_byte alpha[17];
    std::fill(alpha, alpha + 16, png_byte{255});
    // tRNS holds one alpha per palette entry, so index 16 alone is transparent.
    alpha[16] = 0;
    png_set_tRNS(png, info, alpha, 17, nullptr);
  }
  png_write_info(png, info);
  // One byte per pixel and no padding: row 2 of a 16-pixel icon starts at byte 32.
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + y * width);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes can still fail to be written, on a full disk say. Flushing here lets that be
  // reported, because FileCloser drops the result of fclose.
  if (std::fflush(file.get()) != 0)
    return base::Status::error("cannot write " + path + ": " + std::strerror(errno));
  return base::Status::success();
}

}  // namespace

// A snapshot shows mail; an icon is for everyone to see.
base::Status write_png(const std::string& path, const Framebuffer& picture) {
  return write_indexed_png(path, Framebuffer::kWidth, Framebuffer::kHeight, picture.data(), true, false);
}

base::Status write_png(const std::string& path, const Icon& icon) {
  return write_indexed_png(path, icon.size, icon.size, icon.pixels.data(), false, true);
}

std::optional<Framebuffer> read_png(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  // The row buffer below holds exactly kWidth bytes, so a wider picture or a deeper pixel format
  // must not get as far as png_read_row.
  const bool fits = png_get_image_width(png, info) == Framebuffer::kWidth &&
                    png_get_image_height(png, info) == Framebuffer::kHeight &&
                    png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
                    png_get_bit_depth(png, info) == 8;
  std::optional<Framebuffer> picture;
  if (fits) {
    picture.emplace();
    std::vector<png_byte> row(Framebuffer::kWidth);
    for (int y = 0; y < Framebuffer::kHeight; ++y) {
      png_read_row(png, row.data(), nullptr);
      // The mask keeps the index within the 16 colours: a byte of 17 becomes 1.
      for (int x = 0; x < Framebuffer::kWidth; ++x) picture->put_pixel(x, y, row[x] & 0x0F);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return picture;
}

}  // namespace screen
