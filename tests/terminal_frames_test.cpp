// The terminal's layout, kept from frame to frame, against a layout made afresh for each frame:
// every frame of whole sessions, whose screens grow their drawing, clear it and scroll it.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "screen/headless_backend.h"
#include "screen/terminal/layout.h"
#include "testing/golden_session.h"
#include "testing/pinned_run.h"
#include "testing/scratch_dir.h"

namespace {

using namespace testing_support;
using screen::DrawOp;

// Whether `now` is `before` moved up by a whole number of pixels, with nothing gone.
bool moved_up(std::span<const DrawOp> before, std::span<const DrawOp> now) {
  if (now.empty() || now.size() != before.size() || now[0].y1 >= before[0].y1) return false;
  const int dy = before[0].y1 - now[0].y1;
  return std::equal(now.begin(), now.end(), before.begin(), [dy](DrawOp a, const DrawOp& b) {
    a.y1 += dy;
    a.y2 += dy;
    return a == b;
  });
}

// Lays out every frame both ways, and tells how each frame's drawing came from the last one's.
class BothLayouts : public screen::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;

  void present(const screen::Scene& scene) override {
    ++frames;
    const screen::TerminalGrid kept = kept_.lay_out(scene), fresh = screen::lay_out_terminal(scene);
    if (kept != fresh && first_mismatch.empty())
      first_mismatch = "frame " + std::to_string(frames) + ", kept:\n" +
                       screen::terminal_grid_utf8(kept) + "afresh:\n" +
                       screen::terminal_grid_utf8(fresh);
    const std::span<const DrawOp> now = scene.drawing;
    if (now.size() > last_.size() && std::equal(last_.begin(), last_.end(), now.begin()))
      ++grown;
    else if (now.size() < last_.size())
      ++shortened;
    else if (moved_up(last_, now))
      ++scrolled;
    last_.assign(now.begin(), now.end());
  }

  int frames = 0, grown = 0, shortened = 0, scrolled = 0;
  std::string first_mismatch;

 private:
  screen::TerminalLayout kept_;
  std::vector<DrawOp> last_;
};

// A registration whose address is refused again and again, until the console scrolls its title
// box up and off.
std::string refused_addresses_keys() {
  std::string keys = "k2\nAnn\rLee\rRome\r";
  for (int i = 0; i < 12; ++i) keys += "bad\n";
  return keys + "ann@x.org\npw\r3\n";
}

TEST(TerminalFrames, AKeptLayoutShowsEveryFrameAsAFreshOneDoes) {
  const std::vector<SessionPiece> refused = {{nullptr, refused_addresses_keys()}};
  struct Session {
    const char* name;
    const std::vector<SessionPiece>& pieces;
    std::string accounts;
  } sessions[] = {{"every screen", kGoldenSession, ""},
                  {"thirty accounts", kThirtyAccountsSession, thirty_accounts()},
                  {"refused addresses", refused, ""}};
  int shortened = 0, scrolled = 0;
  for (const Session& s : sessions) {
    files::ScratchDir dir;
    if (!s.accounts.empty()) files::put_file("zjmail.txt", s.accounts);
    BothLayouts terminal(session_keys(s.pieces));
    ASSERT_EQ(run_program_on(terminal, golden_clock()), 1) << s.name;
    EXPECT_EQ(terminal.first_mismatch, "") << s.name;
    EXPECT_GT(terminal.grown, terminal.frames / 2) << s.name << ": the drawing mostly grows";
    shortened += terminal.shortened;
    scrolled += terminal.scrolled;
  }
  EXPECT_GT(shortened, 0) << "no drawing was cleared or scrolled off";
  EXPECT_GT(scrolled, 0) << "no drawing was scrolled";
}

}  // namespace
