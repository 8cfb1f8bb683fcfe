// The whole program driven by a hostile key file: the fuzz bytes (see expand_keys) are written
// as the key file of --keys, read back as the program reads it, and typed into every screen
// from the splash on, until the user exits or the keys run out. Whatever was typed, every file
// left behind holds whole records and is readable by its owner alone.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "app/key_file.h"
#include "app/startup.h"
#include "fuzz/fuzz_support.h"
#include "testing/scratch_dir.h"

namespace {

using fuzzing::require;

constexpr char kKeyFile[] = "keys";

void require_owner_only() {
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    require(files::file_mode(name) == (S_IRUSR | S_IWUSR), name + " is open to others");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  files::ScratchDir dir;
  const std::string script = fuzzing::expand_keys({data, size});
  files::put_file(kKeyFile, script);
  std::istringstream no_input;
  app::KeyFile keys = app::read_key_file(kKeyFile, no_input);
  require(keys.error.empty() && keys.keys == script, "the key file did not read back whole");
  std::filesystem::remove(kKeyFile);

  fuzzing::reset_state();
  fuzzing::run_with_keys(std::move(keys.keys), [] { app::run_program(); });
  fuzzing::require_whole_records();
  require_owner_only();
  return 0;
}
