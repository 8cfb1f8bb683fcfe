#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/companion.h"
#include "screen/window/module.h"

namespace screen {
namespace {

constexpr char kModuleName[] = "zjmail-window.so";

}  // namespace

std::unique_ptr<Backend> load_window_backend(const WindowOptions& options) {
  const std::string path = app::companion_path(kModuleName).string();
  // Kept loaded for the rest of the run: the backend's code lives in it.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) throw std::runtime_error(std::string("cannot open a window: ") + dlerror());
  const auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
  if (!entry) throw std::runtime_error("cannot open a window: " + path + " has no entry point");
  return std::unique_ptr<Backend>(entry(options));
}

}  // namespace screen
