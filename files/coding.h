#pragma once
// Putting record fields into a record's byte image and getting them back: byte-packed fields
// at fixed offsets, integers little-endian, text fields as NUL-terminated bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace files {

struct Field {
  std::size_t offset;
  std::size_t size;
};

// A field with the name its record gives it, for readers that report on a file's records.
struct NamedField {
  const char* name;
  Field field;
};

enum class Terminator {
  kRequired,  // the text ends with a NUL inside the field
  kOptional,  // the text may fill the field (a date stamp)
};

// Writes the text up to its first NUL, then zeros to the field's end. With kRequired at most
// field.size - 1 bytes of text are kept, so the image always holds a terminator.
void put_text(std::span<std::uint8_t> image, Field field, std::span<const char> text,
              Terminator terminator);
// Copies the field's bytes, whatever they are. With kRequired a field without a NUL gets one
// in its last byte, so the text read back always ends inside its width.
void get_text(std::span<char> text, std::span<const std::uint8_t> image, Field field,
              Terminator terminator);

void put_fixed16(std::span<std::uint8_t> image, Field field, std::int16_t value);
std::int16_t get_fixed16(std::span<const std::uint8_t> image, Field field);

}  // namespace files
