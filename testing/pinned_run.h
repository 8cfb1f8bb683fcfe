#pragma once
// The whole program run in-process on a headless device with the clock fixed, keeping the
// pictures of chosen screens exactly as they stand when the program waits for a key, and the
// trace of the run, from which a picture can be drawn again with a call changed.

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "screen/backend.h"
#include "screen/framebuffer.h"
#include "screen/trace.h"
#include "testing/program_run.h"

namespace testing_support {

// One piece of a scripted session: `keys` are typed in turn. A named piece pins the screen as
// it stands when the program waits for the first of its keys; `paused`, when named, pins the
// picture shown at the last pause before that wait (a wait box that a message then completes).
struct SessionPiece {
  const char* screen;
  std::string keys;
  const char* paused = nullptr;
};

struct PinnedScreen {
  std::string name;
  int wait;  // the key wait it stood at, or came just before, counted from 1
  screen::Framebuffer picture;
};

struct PinnedRun {
  int status = -1;  // the program's exit status: 1 after Exit, 3 when the keys ran out
  std::vector<PinnedScreen> screens;
  std::vector<Json> trace;
};

// Runs the program from start-up in the current directory with the keys of `pieces`, the
// fonts the program finds and local_now() answering `now`.
PinnedRun run_pinned(const std::vector<SessionPiece>& pieces, const std::tm& now);

// The keys of all the pieces, one after the other.
std::string session_keys(const std::vector<SessionPiece>& pieces);

// The same run on a backend of the caller's, which types the keys; the exit status.
int run_program_on(screen::Backend& backend, const std::tm& now, screen::Trace* trace = nullptr);

// The picture that the calls of `trace` leave on the screen when the program waits for its
// `wait`-th key, drawn afresh on a device of its own. `change`, when given, may alter each
// drawing call's record (line, rectangle, bar, outtextxy) before it is drawn.
screen::Framebuffer replay_picture(const std::vector<Json>& trace, int wait,
                                   const std::function<void(Json& call)>& change = {});

// The number, counted from 0 among the drawing calls of `trace`, of the last drawing call before
// its `wait`-th key since the graphics were last cleared; -1 when there is none.
int last_drawing_call(const std::vector<Json>& trace, int wait);

}  // namespace testing_support
