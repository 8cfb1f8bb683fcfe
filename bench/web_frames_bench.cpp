// The web backend's work for one frame: a typed character's change, and the whole picture the
// page is sent first, encoded; and the page's side of it, decoded.

#include <benchmark/benchmark.h>

#include "screen/framebuffer.h"
#include "screen/web/frame_codec.h"

namespace {

screen::Framebuffer menu_like() {
  screen::Framebuffer picture;
  picture.bar(0, 0, 639, 479, screen::kBlue);
  for (int y = 40; y < 440; y += 24) picture.bar(100, y, 540, y + 15, screen::kLightGrey);
  return picture;
}

void BM_EncodeTypedCharacter(benchmark::State& state) {
  const screen::Framebuffer before = menu_like();
  screen::Framebuffer after = before;
  after.bar(200, 200, 207, 215, screen::kWhite);
  for (auto _ : state) benchmark::DoNotOptimize(screen::web::encode_frame(&before, after));
}
BENCHMARK(BM_EncodeTypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_EncodeWholePicture(benchmark::State& state) {
  const screen::Framebuffer picture = menu_like();
  for (auto _ : state) benchmark::DoNotOptimize(screen::web::encode_frame(nullptr, picture));
}
BENCHMARK(BM_EncodeWholePicture)->Unit(benchmark::kMicrosecond);

void BM_ApplyWholePicture(benchmark::State& state) {
  const std::string frame = screen::web::encode_frame(nullptr, menu_like());
  screen::Framebuffer page;
  for (auto _ : state) benchmark::DoNotOptimize(screen::web::apply_frame(frame, page));
}
BENCHMARK(BM_ApplyWholePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
