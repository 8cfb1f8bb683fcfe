#include "screen/terminal/backend.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <deque>

#include "screen/interrupt.h"
#include "screen/pace.h"
#include "screen/terminal/keys.h"
#include "screen/terminal/layout.h"
#include "screen/terminal/screen.h"

namespace screen {
namespace {

using Clock = std::chrono::steady_clock;

// Waits on input never last longer than this, so that a signal is noticed in time.
constexpr int kPollMs = 100;

class TerminalBackend final : public Backend {
 public:
  explicit TerminalBackend(const TerminalOptions& options) : delay_scale_(options.delay_scale) {
    screen_.show(grid_, Cursor::kHidden);
  }

  // The frame is held until the terminal is large enough to show it, or the program is ending:
  // the last frame, drawn on the way out, must not wait for a terminal nobody may enlarge.
  // Never throws; the next wait for a key or a delay ends the program.
  void present(const Scene& scene) override {
    grid_ = layout_.lay_out(scene);
    screen_.show(grid_, cursor_);
    while (!screen_.big_enough() && !ending()) take_input(kPollMs);
  }

  // The terminal shows cells laid out from the console and the drawing, never the pixels.
  bool shows_picture() const override { return false; }

  int read_key() override {
    pace_.restart();
    cursor_ = Cursor::kAtConsole;
    screen_.show(grid_, cursor_);
    while (keys_.empty() || !screen_.big_enough()) {
      stop_if_ending();
      take_input(kPollMs);
    }
    stop_if_ending();
    const int key = keys_.front();
    keys_.pop_front();
    return key;
  }

  // Keys typed meanwhile wait for the next read_key.
  void delay(int ms) override {
    stop_if_ending();
    const auto wait = std::chrono::duration<double, std::milli>(ms * delay_scale_);
    if (wait.count() <= 0) return;
    cursor_ = Cursor::kHidden;
    screen_.show(grid_, cursor_);
    const auto end = pace_.end_of(std::chrono::duration_cast<Clock::duration>(wait));
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
      take_input(static_cast<int>(std::min<long long>(left, kPollMs)));
      stop_if_ending();
    }
  }

 private:
  // Waits at most timeout_ms for one piece of input and deals with it. Keys typed while the
  // terminal is too small are kept for when it is large enough again.
  void take_input(int timeout_ms) {
    const cursesw::Input input = screen_.wait_input(timeout_ms);
    if (input.kind == cursesw::Input::Kind::kHangUp) hung_up_ = true;
    if (input.kind == cursesw::Input::Kind::kResize) return screen_.show(grid_, cursor_);
    if (const auto key = key_code(input)) keys_.push_back(*key);
  }

  bool ending() const { return interrupted() || hung_up_; }

  void stop_if_ending() const {
    if (interrupted()) throw ExitRequest{interrupt_status(), ""};
    if (hung_up_) throw ExitRequest{128 + SIGHUP, ""};
  }

  TerminalScreen screen_;
  double delay_scale_;
  TerminalLayout layout_;
  TerminalGrid grid_;
  Cursor cursor_ = Cursor::kHidden;
  std::deque<int> keys_;
  Pace pace_;
  bool hung_up_ = false;  // the terminal went away: no key can come any more
};

}  // namespace

std::unique_ptr<Backend> make_terminal_backend(const TerminalOptions& options) {
  return std::make_unique<TerminalBackend>(options);
}

}  // namespace screen
