#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/folder/privileges.h"
#include "screen/window/module.h"

namespace screen {
namespace {

constexpr char kModuleName[] = "zjmail-window.so";

std::filesystem::path module_path() {
  // A set-group-id program could be reached through a link in a folder of the user's.
  if (app::started_set_group_id()) return std::filesystem::path(ZJMAIL_MODULE_DIR) / kModuleName;
  std::error_code ec;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(kModuleName) : program.parent_path() / kModuleName;
}

}  // namespace

std::unique_ptr<Backend> load_window_backend(const WindowOptions& options) {
  const std::string path = module_path().string();
  // Kept loaded for the rest of the run: the backend's code lives in it.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error(std::string("cannot open a window: ") + dlerror());
  const auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
  if (!entry) throw std::runtime_error("cannot open a window: " + path + " has no entry point");
  return std::unique_ptr<Backend>(entry(options));
}

}  // namespace screen
