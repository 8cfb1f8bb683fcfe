// What the terminal works out for every frame: the 80x30 grid of a scene, for the start menu
// (a typical screen) and for the screen at the end of the splash (its 201 steps drawn). The
// scenes are those the program itself hands its backend.

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/startup.h"
#include "screen/device.h"
#include "screen/graphics.h"
#include "screen/terminal/layout.h"

namespace {

// A scene kept whole: the one a backend is handed only refers to the device's state.
struct KeptScene {
  bool graphics_open = false;
  screen::Framebuffer picture;
  screen::ConsoleCells console;
  std::vector<screen::DrawOp> drawing;
  screen::Scene scene() const { return {graphics_open, picture, console, drawing}; }
};

// Types the keys and keeps the scene shown at each wait for a key.
class KeepingBackend final : public screen::Backend {
 public:
  explicit KeepingBackend(std::string keys) : keys_(std::move(keys)) {}
  void present(const screen::Scene& s) override {
    last_ = {s.graphics_open, s.picture, s.console, {s.drawing.begin(), s.drawing.end()}};
  }
  int read_key() override {
    at_keys_.push_back(last_);
    if (next_ == keys_.size()) throw screen::ExitRequest{3, ""};
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void delay(int) override {}
  const std::vector<KeptScene>& at_keys() const { return at_keys_; }

 private:
  std::string keys_;
  std::size_t next_ = 0;
  KeptScene last_;
  std::vector<KeptScene> at_keys_;
};

// The scenes at the first key (the splash done) and at the start menu.
const std::vector<KeptScene>& program_scenes() {
  static const std::vector<KeptScene> scenes = [] {
    KeepingBackend backend("k3\r");
    screen::Device device(backend, screen::DeviceOptions{{"/usr/share/hershey-fonts", "."}, nullptr, {}});
    screen::install(&device);
    app::reset_globals();
    try {
      app::run_program();
    } catch (const screen::ExitRequest&) {
    }
    screen::install(nullptr);
    return backend.at_keys();
  }();
  return scenes;
}

void frame(benchmark::State& state, std::size_t which) {
  const auto& scenes = program_scenes();
  if (scenes.size() <= which) return state.SkipWithError("the program did not get that far");
  const screen::Scene scene = scenes[which].scene();
  for (auto _ : state) benchmark::DoNotOptimize(screen::lay_out_terminal(scene));
}

void BM_TerminalFrameSplashDone(benchmark::State& state) { frame(state, 0); }
BENCHMARK(BM_TerminalFrameSplashDone)->Unit(benchmark::kMillisecond);

void BM_TerminalFrameStartMenu(benchmark::State& state) { frame(state, 1); }
BENCHMARK(BM_TerminalFrameStartMenu)->Unit(benchmark::kMillisecond);

}  // namespace
