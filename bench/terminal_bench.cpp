// What the terminal works out for every frame: the 80x30 grid of a scene, for the start menu
// (a typical screen) and for the screen at the end of the splash (its 201 steps drawn), each laid
// out from nothing; and every frame of the run up to the start menu through one layout kept
// from frame to frame, as the terminal lays them out. The scenes are those the program itself
// hands its backend.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "app/startup.h"
#include "screen/device.h"
#include "screen/graphics.h"
#include "screen/terminal/layout.h"

namespace {

// A scene kept whole: the one a backend is handed only refers to the device's state. The
// terminal never looks at the picture, so all share a blank one.
struct KeptScene {
  bool graphics_open = false;
  screen::ConsoleCells console;
  std::vector<screen::DrawOp> drawing;
  screen::Scene scene() const {
    static const screen::Framebuffer blank;
    return {graphics_open, blank, console, drawing};
  }
};

// Types the keys and keeps every scene presented, and where each wait for a key came.
class KeepingBackend final : public screen::Backend {
 public:
  explicit KeepingBackend(std::string keys) : keys_(std::move(keys)) {}
  void present(const screen::Scene& s) override {
    frames.push_back({s.graphics_open, s.console, {s.drawing.begin(), s.drawing.end()}});
  }
  int read_key() override {
    at_keys.push_back(frames.size() - 1);
    if (next_ == keys_.size()) throw screen::ExitRequest{3, ""};
    return static_cast<unsigned char>(keys_[next_++]);
  }
  void delay(int) override {}

  std::vector<KeptScene> frames;
  std::vector<std::size_t> at_keys;  // the frame shown at each wait for a key

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// The run to its third key wait: the splash, then the start menu, whose Exit is not typed.
const KeepingBackend& program_run() {
  static const KeepingBackend run = [] {
    KeepingBackend backend("k3\r");
    screen::Device device(backend, screen::DeviceOptions{{"/usr/share/hershey-fonts", "."}, nullptr, {}});
    screen::install(&device);
    app::reset_globals();
    try {
      app::run_program();
    } catch (const screen::ExitRequest&) {
    }
    screen::install(nullptr);
    return backend;
  }();
  return run;
}

// The scene shown at a wait for a key (0: the first), laid out from nothing each time.
void fresh_frame(benchmark::State& state, std::size_t wait) {
  const KeepingBackend& run = program_run();
  if (run.at_keys.size() <= wait) return state.SkipWithError("the program did not get that far");
  const screen::Scene scene = run.frames[run.at_keys[wait]].scene();
  for (auto _ : state) benchmark::DoNotOptimize(screen::lay_out_terminal(scene));
}

void BM_TerminalFrameSplashDone(benchmark::State& state) { fresh_frame(state, 0); }
BENCHMARK(BM_TerminalFrameSplashDone)->Unit(benchmark::kMillisecond);

void BM_TerminalFrameStartMenu(benchmark::State& state) { fresh_frame(state, 1); }
BENCHMARK(BM_TerminalFrameStartMenu)->Unit(benchmark::kMillisecond);

// Every frame from the first to the start menu's, one after the other through one kept layout;
// the time of one frame on average is the counter per_frame.
void BM_TerminalFramesKept(benchmark::State& state) {
  const KeepingBackend& run = program_run();
  if (run.at_keys.size() < 2) return state.SkipWithError("the program did not get that far");
  std::vector<screen::Scene> scenes;
  for (std::size_t i = 0; i <= run.at_keys[1]; ++i) scenes.push_back(run.frames[i].scene());
  for (auto _ : state) {
    screen::TerminalLayout layout;
    for (const screen::Scene& scene : scenes) benchmark::DoNotOptimize(layout.lay_out(scene));
  }
  state.counters["frames"] = static_cast<double>(scenes.size());
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(scenes.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TerminalFramesKept)->Unit(benchmark::kMillisecond);

}  // namespace
