#pragma once
// The key presses of a headless run, read whole before the first screen shows.

#include <cstddef>
#include <iosfwd>
#include <string>

namespace app {

// A source that never ends (/dev/zero, a pipe that keeps writing) is refused once it passes
// this size, rather than filling the memory.
inline constexpr std::size_t kMaxKeyFileBytes = std::size_t{64} << 20;

struct KeyFile {
  std::string keys;   // every byte one key press
  std::string error;  // a one-line reason when the keys could not be read, else empty
};

// The bytes of `file`, or of `standard_input` for "-". A file that cannot be opened or read
// (a directory, say) is an error, not an empty script.
KeyFile read_key_file(const std::string& file, std::istream& standard_input);

}  // namespace app
