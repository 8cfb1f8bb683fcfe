/*
 * Makes a fresh temporary directory current for an object's lifetime and gives tests plain access
 * to files by name. The current directory belongs to the whole process, so nested objects must end
 * in reverse order, each returning to the directory it found.
 */
#include "testing/scratch_dir.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace files {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / "zjmail-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // Leaves the directory before removing it; errors are dropped because a destructor must not
  // throw.
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

std::string file_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put_file(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("could not write " + name);
}

// Looks at the link itself, so a dangling symlink counts as existing.
bool file_exists(const std::string& name) { return fs::exists(fs::symlink_status(name)); }

unsigned file_mode(const std::string& name) {
  return static_cast<unsigned>(fs::status(name).permissions() & fs::perms::mask);
}

}  // namespace files
