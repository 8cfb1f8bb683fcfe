#include "app/key_file.h"

#include <array>
#include <fstream>
#include <istream>

namespace app {
namespace {

// istream::read turns a read error of the stream buffer into badbit, where iterating over the
// buffer directly would let the exception escape.
KeyFile read_all(std::istream& in, const std::string& source) {
  KeyFile out;
  std::array<char, 64 * 1024> chunk;
  while (in) {
    in.read(chunk.data(), chunk.size());
    out.keys.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    if (out.keys.size() > kMaxKeyFileBytes)
      return {
          {},
          source + " holds more than " + std::to_string(kMaxKeyFileBytes >> 20) + " MiB of keys"};
  }
  if (in.bad()) return {{}, "cannot read " + source};
  return out;
}

}  // namespace

KeyFile read_key_file(const std::string& file, std::istream& standard_input) {
  if (file == "-") return read_all(standard_input, "the keys on standard input");
  std::ifstream in(file, std::ios::binary);
  if (!in) return {{}, "cannot read the key file " + file};
  return read_all(in, "the key file " + file);
}

}  // namespace app
