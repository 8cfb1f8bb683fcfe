#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "screen/font.h"
#include "screen/stroke_font.h"

namespace screen {
namespace {

constexpr int kSizes = 10;

struct FaceChoice {
  const char* file;
  // Thousandths of a pixel per font unit for sizes 1-10. The layout was placed by eye around
  // other faces, so the sizes the screens use are tuned to put each title where it belongs;
  // the others only keep growing with the size.
  std::array<int, kSizes> scale_milli;
};

std::optional<FaceChoice> face_for(int font) {
  switch (font) {
    case 2:  // small
      return FaceChoice{"rowmans.jhf", {200, 250, 300, 350, 450, 550, 660, 800, 950, 1100}};
    case 6:  // simplex
      return FaceChoice{"rowmans.jhf", {400, 500, 660, 800, 950, 1100, 1300, 1500, 1750, 2000}};
    case 7:  // triplex script
      return FaceChoice{"scriptc.jhf", {500, 700, 950, 1250, 1500, 1800, 2100, 2500, 2900, 3300}};
    case 10:  // bold
      return FaceChoice{"futuram.jhf", {500, 800, 1200, 1600, 2000, 2600, 3300, 4000, 5000, 6000}};
    default:
      return std::nullopt;
  }
}

}  // namespace

struct FontSet::Impl {
  std::vector<std::filesystem::path> search_dirs;
  // By file name; nothing when no directory holds a file that loads, so it is sought only once.
  std::map<std::string, std::optional<StrokeFace>> faces;
  std::map<std::pair<int, int>, StrokeFont> fonts;

  const StrokeFace* face(const std::string& file) {
    auto it = faces.find(file);
    if (it == faces.end()) it = faces.emplace(file, load(file)).first;
    return it->second ? &*it->second : nullptr;
  }

  // The first file of that name that loads, in the order of the directories.
  std::optional<StrokeFace> load(const std::string& file) const {
    for (const auto& dir : search_dirs)
      if (auto face = load_jhf(dir / file)) return face;
    return std::nullopt;
  }
};

FontSet::FontSet(std::vector<std::filesystem::path> search_dirs) : impl_(std::make_unique<Impl>()) {
  impl_->search_dirs = std::move(search_dirs);
}

FontSet::~FontSet() = default;

// Sizes outside 1-10 are taken as the nearest of them.
const Font& FontSet::select(int font, int size) {
  const auto choice = face_for(font);
  if (!choice) return font_8x8();
  size = std::clamp(size, 1, kSizes);
  const auto key = std::make_pair(font, size);
  if (auto it = impl_->fonts.find(key); it != impl_->fonts.end()) return it->second;
  const StrokeFace* face = impl_->face(choice->file);
  if (!face) return font_8x8();
  return impl_->fonts.try_emplace(key, *face, choice->scale_milli[size - 1]).first->second;
}

}  // namespace screen
