/*
 * Copies text and 16-bit integers between a record's members and its byte image, with a put and a
 * get for each. The field must lie inside the image and a text span must be exactly as wide as its
 * field; asserts alone check this, so a build with NDEBUG does not.
 */
#include "files/coding.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace files {

void put_text(std::span<std::uint8_t> image, Field field, std::span<const char> text,
              Terminator terminator) {
  assert(text.size() == field.size && field.offset + field.size <= image.size());
  // With kRequired a 4-byte field has room for 3, so "abcd" is stored as "abc" and a NUL. The
  // field must not be empty, or the subtraction wraps.
  std::size_t room = terminator == Terminator::kRequired ? field.size - 1 : field.size;
  std::size_t length = std::find(text.begin(), text.begin() + room, '\0') - text.begin();
  auto out = image.subspan(field.offset, field.size);
  std::memcpy(out.data(), text.data(), length);
  std::fill(out.begin() + length, out.end(), 0);
}

void get_text(std::span<char> text, std::span<const std::uint8_t> image, Field field,
              Terminator terminator) {
  assert(text.size() == field.size && field.offset + field.size <= image.size());
  std::memcpy(text.data(), image.data() + field.offset, field.size);
  bool terminated = std::find(text.begin(), text.end(), '\0') != text.end();
  // Only the last byte changes, and only when the field holds no NUL.
  if (terminator == Terminator::kRequired && !terminated) text.back() = '\0';
}

void put_fixed16(std::span<std::uint8_t> image, Field field, std::int16_t value) {
  assert(field.size == 2 && field.offset + 2 <= image.size());
  // Unsigned bits make the shift bring in zeros: -32768 is 0x8000, stored as 00 80.
  auto bits = static_cast<std::uint16_t>(value);
  image[field.offset] = static_cast<std::uint8_t>(bits & 0xff);
  image[field.offset + 1] = static_cast<std::uint8_t>(bits >> 8);
}

std::int16_t get_fixed16(std::span<const std::uint8_t> image, Field field) {
  assert(field.size == 2 && field.offset + 2 <= image.size());
  auto bits = static_cast<std::uint16_t>(image[field.offset] | image[field.offset + 1] << 8);
  return static_cast<std::int16_t>(bits);
}

}  // namespace files
