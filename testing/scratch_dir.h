#pragma once
// For tests: a fresh directory made current for as long as the object lives, then removed,
// so that file tests never touch the source tree. The helpers read and write files directly,
// past the Disk, to see what a file operation really left behind.

#include <filesystem>
#include <string>

namespace files {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The whole contents of a file of the current directory; empty when it is missing.
std::string file_bytes(const std::string& name);
void put_file(const std::string& name, const std::string& bytes);
bool file_exists(const std::string& name);
// The permission bits, e.g. 0600.
unsigned file_mode(const std::string& name);

}  // namespace files
