// zjmail_web_bench: the program in a web page, measured beside the headless program.
//   key to drawn frame in headless Chromium, with other sessions typing meanwhile;
//   bytes the page receives per key; memory of a session's program (PSS and RSS);
//   sessions held at once, each answering a key.
// Usage: zjmail_web_bench [--busy=N] [--keys=N] [--held=N]. Prints a table and, last, one line
// "figures: NAME=VALUE ..." for bench/web_rows.sh. Traffic goes only to 127.0.0.0/8.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/web_sessions.h"
#include "testing/devtools.h"
#include "testing/golden_session.h"
#include "testing/program_run.h"
#include "testing/web_server.h"

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using bench::SessionSwarm;

constexpr char kAdminPassword[] = "tapir";  // a folder not shared is served only without "morel"

std::map<std::string, std::string> figures;

void figure(const std::string& name, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  figures[name] = text;
}

// The nearest-rank percentile: the smallest value with at least the fraction `p` at or below it.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

struct Memory {
  double pss_mib = 0, rss_mib = 0;
};

Memory memory_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  Memory m;
  for (std::string line; std::getline(in, line);) {
    double kib = 0;
    if (std::sscanf(line.c_str(), "Rss: %lf kB", &kib) == 1) m.rss_mib = kib / 1024;
    if (std::sscanf(line.c_str(), "Pss: %lf kB", &kib) == 1) m.pss_mib = kib / 1024;
  }
  return m;
}

// The average over the server's programs, and the server's own memory.
Memory per_program(const WebServer& server, Memory* server_memory) {
  const std::vector<pid_t> programs = server.children();
  Memory sum;
  for (const pid_t pid : programs) {
    const Memory m = memory_of(pid);
    sum.pss_mib += m.pss_mib, sum.rss_mib += m.rss_mib;
  }
  if (server_memory) *server_memory = memory_of(server.pid());
  if (programs.empty()) return sum;
  return {sum.pss_mib / programs.size(), sum.rss_mib / programs.size()};
}

int option(int argc, char** argv, const char* name, int fallback) {
  const std::string prefix = std::string("--") + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0)
      return std::atoi(argv[i] + prefix.size());
  return fallback;
}

std::map<std::string, std::string> environment() {
  return {{"ZJMAIL_ADMIN_PASSWORD", kAdminPassword}, {"ZJMAIL_CLOCK", "2024-03-05 09:05:07"}};
}

// zjmail serve on `folder` for up to `sessions` at once.
WebServer serve(const ProgramFolder& folder, int sessions) {
  return WebServer(
      {"--data-dir=" + folder.path().string(), "--max-sessions=" + std::to_string(sessions)},
      environment());
}

// Keys at the start menu's prompt that each change the picture: a digit, typed over by the next
// after a Backspace.
std::string echo_keys(int digits) {
  std::string keys;
  for (int i = 0; i < digits; ++i) keys += std::string(1, static_cast<char>('1' + i % 2)) + "\b";
  return keys;
}

// The headless program over the same keys: the time a key takes with a picture written at each
// wait, and its memory as it waits for a key.
void headless_side(int keys) {
  ProgramFolder folder;
  const std::string typed = "k" + echo_keys(keys) + "\n3\n";
  const auto start = Clock::now();
  const ProgramRun run = folder.run(typed, {"--snapshots=" + (folder.path() / "shots").string()});
  const std::chrono::duration<double, std::milli> took = Clock::now() - start;
  figure("headless_key_ms", took.count() / static_cast<double>(typed.size()));
  StartedRun waiting = folder.start_piped("memory");
  waiting.feed("k");
  std::this_thread::sleep_for(1500ms);
  const Memory m = memory_of(waiting.pid());
  figure("headless_pss_mib", m.pss_mib);
  figure("headless_rss_mib", m.rss_mib);
  ::kill(waiting.pid(), SIGTERM);
  waiting.wait_at_most(5s);
  std::printf(
      "| headless program | %.2f ms a key, with a PNG at each wait (status %d) | PSS %.1f MiB, RSS "
      "%.1f MiB at the start menu |\n",
      took.count() / typed.size(), run.status, m.pss_mib, m.rss_mib);
}

// Times each key from its keydown in the page to the next frame the page draws, and counts the
// bytes the page received for it (up to the next key).
constexpr char kFrameClock[] =
    "(() => { window.__keys = []; window.__frames = [];"
    "  document.addEventListener('keydown', () => window.__keys.push("
    "    {t: performance.now(), bytes: window.zjmail.bytesReceived}), true);"
    "  let drawn = window.zjmail.framesDrawn;"
    "  Object.defineProperty(window.zjmail, 'framesDrawn', {get: () => drawn,"
    "    set: n => { drawn = n; window.__frames.push(performance.now()); }});"
    "  return true; })()";

// Waits until the page has drawn no frame for `quiet`, for at most `limit`; whether so.
bool frames_pause(Page& page, std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (DevJson seen = page.evaluate("window.zjmail.framesDrawn"); Clock::now() < deadline;) {
    std::this_thread::sleep_for(quiet);
    const DevJson now = page.evaluate("window.zjmail.framesDrawn");
    if (now == seen) return true;
    seen = now;
  }
  return false;
}

constexpr char kKeyTimes[] =
    "(() => window.__keys.map((k, i) => {"
    "  const f = window.__frames.find(t => t >= k.t);"
    "  const next = window.__keys[i + 1];"
    "  const bytes = (next ? next.bytes : window.zjmail.bytesReceived) - k.bytes;"
    "  return [f === undefined ? -1 : f - k.t, bytes]; }))()";

void browser_side(int busy, int keys) {
  ProgramFolder folder;
  const WebServer server = serve(folder, busy + 8);
  SessionSwarm others(server.port(), busy);
  const int framed = others.wait_for_first_frames(60s);
  others.keep_typing("k" + echo_keys(1000), 100ms);
  Browser browser;
  Page page = browser.open_page();
  page.navigate(server.url());
  if (!page.wait_until("window.zjmail && window.zjmail.framesDrawn > 0", 20s)) {
    std::printf("| browser | the page drew no frame |\n");
    return;
  }
  // The splash's animation, then the start menu's own pause, each drawn out before the next
  // key (a key typed ahead spares the frames before it): timed keys find the menu waiting.
  bool still = frames_pause(page, 1500ms, 30s);
  page.press('k');
  still = frames_pause(page, 1500ms, 30s) && still;
  if (!still) std::printf("| browser | the page never stood still | |\n");
  page.evaluate(kFrameClock);
  const std::string typed = echo_keys(keys);
  for (const char key : typed) {
    const int before = page.evaluate("window.__frames.length").get<int>();
    page.press(static_cast<unsigned char>(key));
    page.wait_until("window.__frames.length > " + std::to_string(before), 1s);
    std::this_thread::sleep_for(20ms);
  }
  const DevJson times = page.evaluate(kKeyTimes);
  std::vector<double> latency, bytes;
  int unanswered = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    bytes.push_back(times[i][1].get<double>());
    if (typed[i] == '\b') continue;  // a Backspace moves the cursor and may change no pixel
    const double ms = times[i][0].get<double>();
    ms < 0 ? ++unanswered : (latency.push_back(ms), 0);
  }
  Memory server_memory;
  const Memory program = per_program(server, &server_memory);
  figure("key_frame_median_ms", percentile(latency, 0.5));
  figure("key_frame_p99_ms", percentile(latency, 0.99));
  figure("bytes_per_key_median", percentile(bytes, 0.5));
  figure("session_pss_mib", program.pss_mib);
  figure("session_rss_mib", program.rss_mib);
  std::printf(
      "| browser page, %d other sessions typing (%d framed) | key to frame: median %.2f ms, 99th "
      "%.2f ms over %zu keys (%d unanswered) | %.0f bytes a key (median; mean %.0f) |\n",
      busy, framed, percentile(latency, 0.5), percentile(latency, 0.99), latency.size(), unanswered,
      percentile(bytes, 0.5),
      bytes.empty() ? 0.0 : std::accumulate(bytes.begin(), bytes.end(), 0.0) / bytes.size());
  std::printf(
      "| %zu programs of sessions | PSS %.1f MiB, RSS %.1f MiB each | server: RSS %.1f MiB |\n",
      server.children().size(), program.pss_mib, program.rss_mib, server_memory.rss_mib);
}

// Bytes the page receives for each key of the golden session (sign-up to exit), typed one at a
// time, each once the frames of the one before have come (a key typed ahead spares frames).
void session_bytes() {
  ProgramFolder folder;
  const WebServer server = serve(folder, 64);
  Browser browser;
  Page page = browser.open_page();
  page.navigate(server.url());
  if (!page.wait_until("window.zjmail && window.zjmail.framesDrawn > 0", 20s)) return;
  frames_pause(page, 1500ms, 30s);
  std::string keys = session_keys(kGoldenSession);
  keys.replace(keys.find("morel"), 5, kAdminPassword);
  std::vector<double> bytes;
  double total = 0;
  for (const char key : keys) {
    const double before = page.evaluate("window.zjmail.bytesReceived").get<double>();
    page.press(static_cast<unsigned char>(key));
    // A key that ends a line or answers a wait may start a pause of up to a second first.
    const bool may_pause = key == '\n' || key == '\r' || key == 'k';
    frames_pause(page, may_pause ? 1100ms : 150ms, 5s);
    const double got = page.evaluate("window.zjmail.bytesReceived").get<double>() - before;
    bytes.push_back(got);
    total += got;
  }
  figure("session_bytes_per_key_median", percentile(bytes, 0.5));
  figure("session_bytes_per_key_mean", total / static_cast<double>(keys.size()));
  std::printf(
      "| browser page, the golden session (%zu keys, sign-up to exit) | | %.0f bytes a key "
      "(median; mean %.0f, 99th %.0f, %.0f in all) |\n",
      keys.size(), percentile(bytes, 0.5), total / static_cast<double>(keys.size()),
      percentile(bytes, 0.99), total);
}

// Sessions held at once, without a browser: every one answers keys spread over a few seconds.
void held_side(int held) {
  ProgramFolder folder;
  const WebServer server = serve(folder, held + 8);
  SessionSwarm sessions(server.port(), held);
  const int framed = sessions.wait_for_first_frames(120s);
  // Every splash drawn, then every start menu with its pauses: each program waits for a key.
  bool still = sessions.wait_until_quiet(1500ms, 90s);
  for (int i = 0; i < held; ++i) sessions.press(i, 'k');
  still = sessions.wait_until_quiet(1500ms, 60s) && still;
  if (!still) std::printf("| %d sessions | never all stood still |  |\n", held);
  sessions.take_answers();
  std::vector<double> answers;
  int unanswered = 0;
  for (const char key : echo_keys(3)) {
    for (int i = 0; i < held; ++i) {
      sessions.press(i, static_cast<unsigned char>(key));
      std::this_thread::sleep_for(std::chrono::microseconds(5'000'000 / held));  // over 5 s
    }
    std::this_thread::sleep_for(1s);
    int waiting = 0;
    auto round = sessions.take_answers(&waiting);
    if (key != '\b')
      answers.insert(answers.end(), round.begin(), round.end()), unanswered += waiting;
  }
  const long within =
      std::count_if(answers.begin(), answers.end(), [](double ms) { return ms <= 100; });
  Memory server_memory;
  const Memory program = per_program(server, &server_memory);
  figure("held_sessions", framed);
  figure("held_open", sessions.open_sessions());
  figure("held_within_100ms", static_cast<double>(within));
  figure("held_answers", static_cast<double>(answers.size() + unanswered));
  figure("held_p99_ms", percentile(answers, 0.99));
  const double slowest = answers.empty() ? NAN : *std::max_element(answers.begin(), answers.end());
  figure("held_max_ms", slowest);
  figure("held_pss_mib", program.pss_mib);
  figure("held_rss_mib", program.rss_mib);
  std::printf(
      "| %d sessions asked, %d framed, %d open | keys answered within 100 ms: %ld of %zu; median "
      "%.2f ms, 99th %.2f ms, max %.2f ms | PSS %.1f MiB, RSS %.1f MiB a program; server RSS %.1f "
      "MiB |\n",
      held, framed, sessions.open_sessions(), within, answers.size() + unanswered,
      percentile(answers, 0.5), percentile(answers, 0.99), slowest, program.pss_mib,
      program.rss_mib, server_memory.rss_mib);
}

}  // namespace

int main(int argc, char** argv) {
  const int busy = option(argc, argv, "busy", 50);
  const int keys = option(argc, argv, "keys", 200);
  const int held = option(argc, argv, "held", 500);
  std::printf("| Run | Time | Size and memory |\n|---|---|---|\n");
  std::fflush(stdout);
  try {
    headless_side(keys);
    std::fflush(stdout);
    if (chromium_binary().empty()) {
      std::printf("| browser page | not measured: no /usr/bin/chromium | |\n");
    } else {
      browser_side(busy, keys);
      session_bytes();
    }
    std::fflush(stdout);
    held_side(held);
  } catch (const std::exception& e) {
    std::printf("| stopped | %s | |\n", e.what());
  }
  std::printf("\nfigures:");
  for (const auto& [name, value] : figures) std::printf(" %s=%s", name.c_str(), value.c_str());
  std::printf("\n");
  return 0;
}
