/*
 * Opens the window backend's shared object at run time, so the program can run where it is not
 * installed. Loading a backend and showing an error take the same steps: the file is checked, the
 * module opened and an entry point looked up by name. A failed step throws in the first and gives
 * false in the second.
 */
#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "app/companion.h"
#include "screen/window/module.h"

namespace screen {
namespace {

constexpr char kModuleName[] = "zjmail-window.so";

// Kept loaded for the rest of the run: the backend's code lives in it.
void* open_module(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

}  // namespace

bool window_module_installed() {
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined counts as not installed instead
  // of throwing.
  return std::filesystem::is_regular_file(app::companion_path(kModuleName), ec);
}

std::unique_ptr<Backend> load_window_backend(const WindowOptions& options) {
  if (!window_module_installed())
    throw std::runtime_error(std::string("cannot open a window: it needs the package ") +
                             kWindowPackage + ", which is not installed");
  const std::string path = app::companion_path(kModuleName).string();
  void* module = open_module(path);
  // dlerror tells of the latest failure, so no other dl call may come between.
  if (!module) throw std::runtime_error(std::string("cannot open a window: ") + dlerror());
  const auto entry = reinterpret_cast<WindowModuleEntry>(dlsym(module, kWindowModuleEntry));
  if (!entry) throw std::runtime_error("cannot open a window: " + path + " has no entry point");
  return std::unique_ptr<Backend>(entry(options));
}

bool show_error_in_window(const std::string& title, const std::string& text) {
  if (!window_module_installed()) return false;
  void* module = open_module(app::companion_path(kModuleName).string());
  if (!module) return false;
  const auto entry = reinterpret_cast<WindowErrorEntry>(dlsym(module, kWindowErrorEntry));
  return entry && entry(title.c_str(), text.c_str()) == 0;
}

}  // namespace screen
