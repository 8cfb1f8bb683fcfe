// The cost of drawing: the busiest screen (the about page, thirteen stroked titles), with its
// pixels and without them as a headless run without snapshots has it, one frame of the start
// menu put together for a backend, and console output that scrolls.

#include <benchmark/benchmark.h>

#include <ostream>

#include "app/about.h"
#include "screen/console.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"

namespace {

class Fixture {
 public:
  explicit Fixture(std::string keys, screen::Pixels pixels = screen::Pixels::kDrawn)
      : backend_(std::move(keys)),
        device_(backend_,
                screen::DeviceOptions{{"/usr/share/hershey-fonts", "."}, nullptr, {}, pixels}) {
    screen::install(&device_);
  }
  ~Fixture() { screen::install(nullptr); }
  screen::Device& device() { return device_; }

 private:
  screen::HeadlessBackend backend_;
  screen::Device device_;
};

template <screen::Pixels kPixels>
void BM_AboutScreen(benchmark::State& state) {
  Fixture f(std::string(10'000'000, 'k'), kPixels);
  for (auto _ : state) app::aboutas();
}
BENCHMARK_TEMPLATE(BM_AboutScreen, screen::Pixels::kDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_AboutScreen, screen::Pixels::kSkipped)->Unit(benchmark::kMicrosecond);

void BM_ComposeFrame(benchmark::State& state) {
  Fixture f("");
  screen::initgraph();
  for (int row = 1; row <= 30; ++row) screen::cout << std::string(79, 'x') << '\n';
  for (auto _ : state) benchmark::DoNotOptimize(f.device().picture());
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMicrosecond);

void BM_ConsoleRowsScrolling(benchmark::State& state) {
  screen::Console console;
  const std::string row =
      "16      alice@example.org     WELCOME             Tue Mar 04 09:05:07 20\n";
  for (auto _ : state) console.write(row);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleRowsScrolling);

}  // namespace

BENCHMARK_MAIN();
