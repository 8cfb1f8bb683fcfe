// The cost of drawing: the busiest screen (the about page, thirteen stroked titles), one frame
// of the start menu put together for a backend, and console output that scrolls.

#include <benchmark/benchmark.h>

#include <ostream>

#include "app/about.h"
#include "screen/console.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"

namespace {

class Fixture {
 public:
  explicit Fixture(std::string keys)
      : backend_(std::move(keys)),
        device_(backend_, screen::DeviceOptions{{"/usr/share/hershey-fonts", "."}, nullptr, {}}) {
    screen::install(&device_);
  }
  ~Fixture() { screen::install(nullptr); }
  screen::Device& device() { return device_; }

 private:
  screen::HeadlessBackend backend_;
  screen::Device device_;
};

void BM_AboutScreen(benchmark::State& state) {
  Fixture f(std::string(1'000'000, 'k'));
  for (auto _ : state) app::aboutas();
}
BENCHMARK(BM_AboutScreen)->Unit(benchmark::kMicrosecond);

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
