// The bytes a web page is sent for each screen the program waits on, in the session of every
// screen (testing/golden_session.h), by two ways of sending a change: the rows that changed,
// packed four bits a pixel, as they are; and those rows XORed with what the page shows, deflated
// (what the web backend sends). Usage: frame_sizes ZJMAIL SCRATCH_DIR.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "screen/png_image.h"
#include "screen/web/frame_codec.h"
#include "testing/golden_session.h"

namespace {

// The changed rows, four bits a pixel, with the same five bytes of header.
std::size_t changed_rows_bytes(const screen::Framebuffer& was, const screen::Framebuffer& now) {
  int first = 0, end = screen::Framebuffer::kHeight;
  const auto same = [&](int y) {
    return std::equal(was.data() + y * 640, was.data() + (y + 1) * 640, now.data() + y * 640);
  };
  while (first < end && same(first)) ++first;
  if (first == end) return 0;
  while (same(end - 1)) --end;
  return screen::web::kFrameHeader + static_cast<std::size_t>(end - first) * 320;
}

void report(const char* name, std::vector<std::size_t> sizes) {
  std::sort(sizes.begin(), sizes.end());
  std::size_t total = 0;
  for (const std::size_t s : sizes) total += s;
  std::printf("%-24s median %6zu  p90 %6zu  max %6zu  mean %6zu bytes\n", name,
              sizes[sizes.size() / 2], sizes[sizes.size() * 9 / 10], sizes.back(),
              total / sizes.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: frame_sizes ZJMAIL SCRATCH_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[2];
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "shots");
  std::string keys;
  for (const auto& piece : testing_support::kGoldenSession) keys += piece.keys;
  std::ofstream(dir / "keys") << keys;
  const std::string command = std::string(argv[1]) + " --data-dir=" + dir.string() +
                              " --keys=" + (dir / "keys").string() +
                              " --snapshots=" + (dir / "shots").string();
  if (std::system(command.c_str()) == -1) return 2;
  std::vector<std::filesystem::path> shots;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "shots"))
    shots.push_back(entry.path());
  std::sort(shots.begin(), shots.end());
  std::vector<std::size_t> rows, deflated;
  std::optional<screen::Framebuffer> shown;
  for (const auto& shot : shots) {
    const auto now = screen::read_png(shot.string());
    if (!now) continue;
    if (!shown) {
      std::printf("the first, whole frame: %zu bytes deflated, %d packed\n",
                  screen::web::encode_frame(nullptr, *now).size(), 640 * 480 / 2);
    } else if (const std::size_t raw = changed_rows_bytes(*shown, *now); raw > 0) {
      rows.push_back(raw);
      deflated.push_back(screen::web::encode_frame(&*shown, *now).size());
    }
    shown = now;
  }
  if (rows.empty()) return 1;
  std::printf("%zu changes between the %zu screens a key was waited on:\n", rows.size(),
              shots.size());
  report("changed rows, packed", rows);
  report("XOR of them, deflated", deflated);
  return 0;
}
