/*
 * Runs the whole program in this process on scripted keys and a fixed clock, and keeps the
 * pictures it shows at chosen key waits. run_pinned() turns session pieces into one key string and
 * a table of wait numbers; the backend counts waits as the program reads keys and copies the
 * picture at those listed. The run also leaves a trace of device calls. replay_picture() redraws a
 * screen from that trace, optionally with drawing calls altered, and last_drawing_call() finds the
 * number of the call to alter.
 */
#include "testing/pinned_run.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "app/globals.h"
#include "app/settings.h"
#include "app/startup.h"
#include "base/clock.h"
#include "screen/device.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"

namespace testing_support {
namespace {

// A relative path, removed after each run: runs that overlap in time need different current
// folders.
constexpr char kTraceFile[] = ".pinned-trace";

// Keeps the picture shown at the waits it was asked for. The device composes the picture only
// for a backend that shows one.
class PinningBackend : public screen::HeadlessBackend {
 public:
  PinningBackend(std::string keys, std::map<int, std::string> at_wait,
                 std::map<int, std::string> paused_before)
      : HeadlessBackend(std::move(keys)),
        at_wait_(std::move(at_wait)),
        paused_before_(std::move(paused_before)) {}

  // Keeps a pointer, not a copy: the picture must outlive its use at later waits, and one must
  // have been presented before the first pinned wait.
  void present(const screen::Scene& scene) override { shown_ = &scene.picture; }
  bool shows_picture() const override { return true; }
  // Does not sleep. `waits_ + 1` is the wait still to come, and each pause before it overwrites
  // the last, so the picture kept is that of the final pause.
  void delay(int) override {
    if (paused_before_.contains(waits_ + 1)) paused_ = *shown_;
  }
  // Counts before looking up, so the first wait is 1. The screen goes in ahead of the paused
  // picture, the order in which golden_session_screens() lists the names.
  int read_key() override {
    ++waits_;
    if (const auto it = at_wait_.find(waits_); it != at_wait_.end())
      pinned.push_back({it->second, waits_, *shown_});
    if (const auto it = paused_before_.find(waits_); it != paused_before_.end())
      pinned.push_back({it->second, waits_, paused_});
    return HeadlessBackend::read_key();
  }

  std::vector<PinnedScreen> pinned;

 private:
  std::map<int, std::string> at_wait_, paused_before_;
  const screen::Framebuffer* shown_ = nullptr;
  screen::Framebuffer paused_;
  int waits_ = 0;
};

bool is_drawing_call(const std::string& op) {
  return op == "line" || op == "rectangle" || op == "bar" || op == "outtextxy";
}

void draw_call(screen::Device& device, const Json& r) {
  const std::string op = r["op"];
  if (op == "line") device.line(r["x1"], r["y1"], r["x2"], r["y2"]);
  if (op == "rectangle") device.rectangle(r["left"], r["top"], r["right"], r["bottom"]);
  if (op == "bar") device.bar(r["left"], r["top"], r["right"], r["bottom"]);
  if (op == "outtextxy") device.outtextxy(r["x"], r["y"], trace_bytes(r["text"]));
}

// Redoes one trace record on `device`. Records of other kinds, such as "key", draw nothing.
void replay(screen::Device& device, const Json& r, const std::function<void(Json&)>& change) {
  const std::string op = r["op"];
  if (op == "initgraph") device.initgraph();
  if (op == "closegraph") device.closegraph();
  if (op == "cleardevice") device.cleardevice();
  if (op == "clrscr") device.clrscr();
  if (op == "setcolor") device.setcolor(r["color"]);
  if (op == "setfillstyle") device.setfillstyle(r["pattern"], r["color"]);
  if (op == "settextstyle") device.settextstyle(r["font"], r["direction"], r["size"]);
  if (op == "gotoxy") device.gotoxy(r["col"], r["row"]);
  if (op == "write" || op == "echo") device.write(trace_bytes(r["text"]));
  if (is_drawing_call(op)) {
    // `change` gets a copy, so the trace can be replayed again unaltered.
    Json call = r;
    if (change) change(call);
    draw_call(device, call);
  }
}

// Shared by the run and the replay, so that both look for fonts in the same folders.
screen::DeviceOptions program_device_options() {
  screen::DeviceOptions options;
  options.font_dirs = {app::settings().driver_dir, "."};
  return options;
}

}  // namespace

std::string session_keys(const std::vector<SessionPiece>& pieces) {
  std::string keys;
  for (const SessionPiece& piece : pieces) keys += piece.keys;
  return keys;
}

// The clock and the device must be in place before the program starts, and the globals are reset
// so that an earlier run in this process does not carry over. The program ends by returning or by
// throwing ExitRequest; both give a status.
int run_program_on(screen::Backend& backend, const std::tm& now, screen::Trace* trace) {
  const base::ClockOverride clock([now] { return now; });
  screen::DeviceOptions options = program_device_options();
  options.trace = trace;
  screen::Device device(backend, options);
  screen::install(&device);
  app::reset_globals();
  int status;
  try {
    status = app::run_program();
  } catch (const screen::ExitRequest& exit) {
    status = exit.status;
  }
  screen::shown().finish(status);
  // The device is a local, so it is uninstalled before it goes out of scope.
  screen::install(nullptr);
  return status;
}

PinnedRun run_pinned(const std::vector<SessionPiece>& pieces, const std::tm& now) {
  std::map<int, std::string> at_wait, paused_before;
  // Each key answers one wait, so a piece starts at wait 1 plus the number of keys before it. With
  // "k" then "4\n", the pieces start at waits 1 and 2 and the next at 4. A piece without keys
  // shares its number with the next, whose name then replaces its own.
  int wait = 1;
  for (const SessionPiece& piece : pieces) {
    if (piece.screen) at_wait[wait] = piece.screen;
    if (piece.paused) paused_before[wait] = piece.paused;
    wait += static_cast<int>(piece.keys.size());
  }
  PinningBackend backend(session_keys(pieces), at_wait, paused_before);
  screen::Trace trace;
  PinnedRun run;
  // If the trace file cannot be opened, the program still runs, untraced.
  run.status = run_program_on(backend, now, trace.open(kTraceFile).ok() ? &trace : nullptr);
  // Must come before the file is read, as `trace` is still open and may hold lines not yet
  // written.
  trace.flush();
  std::ifstream in(kTraceFile);
  for (std::string line; std::getline(in, line);) run.trace.push_back(Json::parse(line));
  std::filesystem::remove(kTraceFile);
  run.screens = std::move(backend.pinned);
  return run;
}

// Stops just before the key record numbered `wait`, counted from 1, so the picture is the one that
// key answered. If the trace has fewer keys, all of it is replayed.
screen::Framebuffer replay_picture(const std::vector<Json>& trace, int wait,
                                   const std::function<void(Json&)>& change) {
  screen::HeadlessBackend no_keys("");
  screen::Device device(no_keys, program_device_options());
  int waits = 0;
  for (const Json& r : trace) {
    if (r["op"] == "key" && ++waits == wait) break;
    replay(device, r, change);
  }
  return device.picture();
}

// Numbers drawing calls from 0 across the whole trace, in the order replay_picture() passes them
// to `change`. Clearing the screen resets `last` but not `calls`: line, bar, cleardevice, line,
// key gives 2 for wait 1, while a key straight after cleardevice gives -1, as no drawing call is
// left to alter.
int last_drawing_call(const std::vector<Json>& trace, int wait) {
  int calls = 0, last = -1, waits = 0;
  for (const Json& r : trace) {
    const std::string op = r["op"];
    if (op == "key" && ++waits == wait) break;
    if (op == "initgraph" || op == "cleardevice" || op == "closegraph") last = -1;
    if (is_drawing_call(op)) last = calls++;
  }
  return last;
}

}  // namespace testing_support
