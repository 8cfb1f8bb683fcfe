#pragma once
// Framebuffers as indexed PNG files: snapshots and the golden images of the tests.

#include <optional>
#include <string>

#include "base/status.h"
#include "screen/framebuffer.h"
#include "screen/icon.h"

namespace screen {

[[nodiscard]] base::Status write_png(const std::string& path, const Framebuffer& picture);
[[nodiscard]] base::Status write_png(const std::string& path, const Icon& icon);
// Reads a 640x480 PNG written by write_png; nothing when it is missing or of another kind.
std::optional<Framebuffer> read_png(const std::string& path);

}  // namespace screen
