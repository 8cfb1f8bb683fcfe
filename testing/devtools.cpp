/*
 * Drives a headless browser over a pair of pipes, so that tests can load pages, run scripts in
 * them and press keys. The Browser constructor makes a scratch folder, forks and execs the browser
 * and sends a first command to prove that it answers. Commands then go out through send(), and one
 * read loop, receive(), cuts the incoming bytes into messages for both command() and wait_event().
 * Whichever of the two is waiting puts events it does not want into events_, so an event that
 * arrives early is still found later. A Page adds its session id to commands on the same pipes and
 * points to its Browser, which must outlive it.
 */
#include "testing/devtools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

#include "screen/cp437.h"
#include "screen/utf8.h"

namespace testing_support {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr char kChromium[] = "/usr/bin/chromium";

// Pages in background tabs must keep their timers and frames: several pages run at once.
const std::vector<std::string> kFlags = {
    "--headless=new",
    "--remote-debugging-pipe",
    "--no-sandbox",  // root cannot run the sandbox; only the project's own pages are loaded
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-extensions",
    "--disable-background-networking",
    "--disable-background-timer-throttling",
    "--disable-backgrounding-occluded-windows",
    "--disable-renderer-backgrounding",
    "--disable-features=Translate,MediaRouter,OptimizationHints",
    "--force-device-scale-factor=1",
    "--window-size=1024,768",
    "--mute-audio",
};

// In the child: the pipes on fds 3 and 4, every other descriptor closed, output to `log`.
[[noreturn]] void exec_browser(int reads, int writes, const fs::path& profile,
                               const fs::path& log) {
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // _exit skips the exit handlers and stdio buffers copied from the parent. The parent learns of
  // the failure when its read from the answer pipe meets the end.
  if (out < 0 || in < 0) _exit(127);
  // Moved above 4 first, so that neither lands on the other's target.
  reads = ::fcntl(reads, F_DUPFD_CLOEXEC, 10);
  writes = ::fcntl(writes, F_DUPFD_CLOEXEC, 10);
  // The order matters: `in` and `out` may themselves sit on 3 or 4, so they are copied to 0, 1 and
  // 2 before those numbers are overwritten. The copies dup2 makes lose the close-on-exec flag, so
  // these five stay open in the browser.
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::dup2(reads, 3) < 0 ||
      ::dup2(writes, 4) < 0)
    _exit(127);
  ::close_range(5, ~0U, 0);
  std::vector<std::string> args = {kChromium};
  args.insert(args.end(), kFlags.begin(), kFlags.end());
  args.push_back("--user-data-dir=" + profile.string());
  args.push_back("about:blank");
  // These pointers lead into the strings of `args`, which must not change or grow from here until
  // execv.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  // Reached only when execv failed, since it does not return otherwise.
  _exit(127);
}

// A key of the page's keyboard: what Input.dispatchKeyEvent needs to make it a real key press.
struct KeyStroke {
  // An empty `text` marks a key that types no character; press() then sends another kind of event.
  std::string key, code, text;
  // Zero means that no code is known, and press() leaves the field out.
  int virtual_code = 0;
  int modifiers = 0;  // 2: Ctrl
};

// Turns one byte into a key press: the named control keys first, then Ctrl with a letter, then a
// printable character. The order matters because Backspace, Tab and both Enter bytes also lie
// within 1 to 26 and would otherwise become Ctrl with H, I, J or M.
KeyStroke key_stroke(unsigned char c) {
  switch (c) {
    case '\n':
    case '\r':
      return {"Enter", "Enter", "\r", 13};
    case '\b':
      return {"Backspace", "Backspace", "", 8};
    case '\t':
      return {"Tab", "Tab", "", 9};
    case 0x1b:
      return {"Escape", "Escape", "", 27};
    default:
      break;
  }
  if (c >= 1 && c <= 26) {
    // Byte 19, for example, gives the letter 's', the code "KeyS", the virtual code 115 - 32 = 83
    // and the Ctrl modifier.
    const char letter = static_cast<char>('a' + c - 1);
    return {std::string(1, letter), std::string("Key") + static_cast<char>(letter - 32), "",
            letter - 32, 2};
  }
  std::string text;
  // The byte is read as code page 437, so 0x82 types é.
  screen::append_utf8(text, screen::cp437_to_unicode(c));
  KeyStroke stroke{text, "", text, 0};
  // Both 'a' and 'A' become "KeyA" with virtual code 65 and differ only in key and text; no Shift
  // is reported. '7' becomes "Digit7" with 55, a space has 32 but no code, and other characters
  // keep neither.
  if (c >= 'a' && c <= 'z') stroke.code = std::string("Key") + static_cast<char>(c - 32);
  if (c >= 'A' && c <= 'Z') stroke.code = std::string("Key") + static_cast<char>(c);
  if (c >= '0' && c <= '9') stroke.code = std::string("Digit") + static_cast<char>(c);
  if (c >= 'a' && c <= 'z') stroke.virtual_code = c - 32;
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') stroke.virtual_code = c;
  return stroke;
}

}  // namespace

std::string chromium_binary() { return ::access(kChromium, X_OK) == 0 ? kChromium : ""; }

Browser::Browser(std::chrono::milliseconds answer_within) : answer_within_(answer_within) {
  std::string pattern = (fs::temp_directory_path() / "zjmail-browser-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so `pattern` holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw DevToolsError("cannot make a browser profile");
  profile_ = pattern;
  try {
    start();
    // fork succeeds even when the exec fails, so only an answer shows that the browser runs.
    command("Browser.getVersion");
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the process, pipes and
    // folder are given back here.
    stop();
    throw;
  }
}

Browser::~Browser() { stop(); }

void Browser::start() {
  int commands[2], answers[2];
  // Close-on-exec keeps these ends out of other programs the test starts; a stray copy of a write
  // end would hide the end of the stream from its reader.
  if (::pipe2(commands, O_CLOEXEC) != 0) throw DevToolsError("cannot make the command pipe");
  if (::pipe2(answers, O_CLOEXEC) != 0) {
    ::close(commands[0]), ::close(commands[1]);
    throw DevToolsError("cannot make the answer pipe");
  }
  pid_ = ::fork();
  if (pid_ == 0) exec_browser(commands[0], answers[1], profile_ / "profile", profile_ / "log");
  ::close(commands[0]);
  ::close(answers[1]);
  // The child's ends are closed in the parent by now. Were the write end of the answers still open
  // here, a dead browser would never show as end of file in receive().
  to_browser_ = commands[1];
  from_browser_ = answers[0];
  // Checked only after both descriptors are stored, so that stop() closes them when fork failed.
  if (pid_ < 0) throw DevToolsError("cannot start the browser");
  // A browser that dies must not take the test with it through SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
}

// Each step checks that its resource exists, so this also cleans up after a start that failed
// halfway.
void Browser::stop() {
  if (pid_ > 0) {
    // Asked first, so that it shuts its pages down; killed when it takes too long.
    try {
      // The answer to this is not read; the wait for the process below takes its place. A pipe
      // that is already broken is no error here.
      if (to_browser_ >= 0) send({{"id", next_id_++}, {"method", "Browser.close"}});
    } catch (const DevToolsError&) {
    }
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    // With WNOHANG the call returns 0 while the browser still runs; once it has been reaped the
    // loop ends.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        // The second waitpid has blocked until the killed process was reaped, so no zombie stays
        // behind.
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_ = -1;
  }
  if (to_browser_ >= 0) ::close(to_browser_), to_browser_ = -1;
  if (from_browser_ >= 0) ::close(from_browser_), from_browser_ = -1;
  // Removal comes after the browser process has ended, as it writes in this folder. The overload
  // with an error code does not throw, which matters because the destructor calls this.
  std::error_code ignored;
  if (!profile_.empty()) fs::remove_all(profile_, ignored);
}

std::string Browser::log() const {
  std::ifstream in(profile_ / "log", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Browser::send(const DevJson& message) {
  // The NUL ends the message. It cannot occur inside, as JSON text writes that character as an
  // escape.
  const std::string bytes = message.dump() + '\0';
  for (std::size_t at = 0; at < bytes.size();) {
    // A pipe may take only part of a long message, so the rest is sent from where it stopped.
    const ssize_t n = ::write(to_browser_, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    // With SIGPIPE ignored, writing to a browser that is gone fails here instead of ending the
    // test program.
    if (n <= 0) throw DevToolsError("the browser no longer takes commands");
    at += static_cast<std::size_t>(n);
  }
}

bool Browser::receive(DevJson& message, Clock::time_point deadline) {
  for (;;) {
    // Messages already read are handed out first, even past the deadline, since one read can bring
    // several.
    if (const auto end = pending_.find('\0'); end != std::string::npos) {
      message = DevJson::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      // The bad message is already out of pending_, so the next call starts at the one after it.
      if (message.is_discarded()) throw DevToolsError("the browser sent a message that is no JSON");
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The cast drops fractions, so less than a whole millisecond left counts as none.
    if (left.count() <= 0) return false;
    pollfd fd{from_browser_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A closed pipe also wakes poll, and the read then returns 0.
    if (n <= 0) throw DevToolsError("the browser went away; its output:\n" + log());
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

DevJson Browser::command(const std::string& method, const DevJson& params,
                         const std::string& session) {
  const int id = next_id_++;
  DevJson message = {{"id", id}, {"method", method}, {"params", params}};
  if (!session.empty()) message["sessionId"] = session;
  send(message);
  // One deadline covers the whole wait, so a stream of events cannot prolong it.
  const auto deadline = Clock::now() + answer_within_;
  for (DevJson in; receive(in, deadline);) {
    if (!in.contains("id")) {
      keep_event(std::move(in));
      continue;
    }
    // If command 7 timed out, its late answer may turn up while command 8 waits, and must not be
    // taken for that one's.
    if (in["id"] != id) continue;  // the answer to a command that was given up on
    if (in.contains("error"))
      throw DevToolsError(method + " failed: " + in["error"].value("message", in["error"].dump()));
    return in.value("result", DevJson::object());
  }
  throw DevToolsError(method + " got no answer within " + std::to_string(answer_within_.count()) +
                      " ms");
}

// The newest events are kept, a bounded number: a page that logs a lot must not fill the memory.
void Browser::keep_event(DevJson event) {
  events_.push_back(std::move(event));
  if (events_.size() > 10000) events_.pop_front();
}

DevJson Browser::wait_event(const std::string& method, const std::string& session,
                            std::chrono::milliseconds limit) {
  const auto matches = [&](const DevJson& e) {
    return e.value("method", "") == method && e.value("sessionId", "") == session;
  };
  for (auto it = events_.begin(); it != events_.end(); ++it) {
    if (!matches(*it)) continue;
    // The event is moved out and erased, so a second wait for the same method gets the next one.
    DevJson found = std::move(*it);
    events_.erase(it);
    return found;
  }
  const auto deadline = Clock::now() + limit;
  for (DevJson in; receive(in, deadline);) {
    if (matches(in)) return in;
    // Other events are kept for later waits, while late answers are dropped.
    if (!in.contains("id")) keep_event(std::move(in));
  }
  throw DevToolsError("no " + method + " within " + std::to_string(limit.count()) + " ms");
}

Page Browser::open_page() {
  const std::string target =
      command("Target.createTarget", {{"url", "about:blank"}})["targetId"].get<std::string>();
  const std::string session =
      command("Target.attachToTarget", {{"targetId", target}, {"flatten", true}})["sessionId"]
          .get<std::string>();
  command("Page.enable", DevJson::object(), session);
  command("Runtime.enable", DevJson::object(), session);
  return Page(*this, target, session);
}

void Page::add_script_on_load(const std::string& script) {
  browser_->command("Page.addScriptToEvaluateOnNewDocument", {{"source", script}}, session_);
}

void Page::navigate(const std::string& url, std::chrono::milliseconds limit) {
  const DevJson result = browser_->command("Page.navigate", {{"url", url}}, session_);
  if (result.contains("errorText"))
    throw DevToolsError("cannot load " + url + ": " + result["errorText"].get<std::string>());
  // A page may load before the event could be waited for; its ready state says so either way.
  if (!wait_until("document.readyState === 'complete' && location.href !== 'about:blank'", limit))
    throw DevToolsError(url + " did not finish loading within " + std::to_string(limit.count()) +
                        " ms");
}

DevJson Page::evaluate(const std::string& expression) {
  const DevJson result = browser_->command(
      "Runtime.evaluate",
      {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, session_);
  // A script error arrives as a successful answer with these details, so command() does not throw
  // for it.
  if (result.contains("exceptionDetails")) {
    const DevJson& details = result["exceptionDetails"];
    std::string what = details.value("text", "exception");
    if (details.contains("exception") && details["exception"].contains("description"))
      what = details["exception"]["description"].get<std::string>();
    throw DevToolsError("the page's script failed: " + what + "\nin: " + expression);
  }
  // An undefined result carries no value and becomes a JSON null.
  return result["result"].value("value", DevJson());
}

bool Page::wait_until(const std::string& expression, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // The parentheses keep an expression such as `a || b` whole, and the double negation makes any
    // truthy value count. The check comes before the deadline, so it runs once even with a limit
    // of zero.
    if (evaluate("!!(" + expression + ")") == true) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Page::press(unsigned char key) {
  const KeyStroke stroke = key_stroke(key);
  // A key with text is sent as "keyDown", which also enters the character; "rawKeyDown" only
  // reports the key.
  DevJson down = {{"type", stroke.text.empty() ? "rawKeyDown" : "keyDown"},
                  {"key", stroke.key},
                  {"modifiers", stroke.modifiers}};
  if (!stroke.code.empty()) down["code"] = stroke.code;
  if (!stroke.text.empty()) down["text"] = stroke.text, down["unmodifiedText"] = stroke.text;
  if (stroke.virtual_code) {
    down["windowsVirtualKeyCode"] = stroke.virtual_code;
    down["nativeVirtualKeyCode"] = stroke.virtual_code;
  }
  browser_->command("Input.dispatchKeyEvent", down, session_);
  // The release names the same key but carries no text, as the character was entered on the way
  // down.
  DevJson up = down;
  up["type"] = "keyUp";
  up.erase("text");
  up.erase("unmodifiedText");
  browser_->command("Input.dispatchKeyEvent", up, session_);
}

void Page::type(const std::string& keys) {
  // Each press waits for its answers, which keeps the keys in order. The cast keeps bytes above
  // 127 from turning negative.
  for (const char c : keys) press(static_cast<unsigned char>(c));
}

void Page::close() { browser_->command("Target.closeTarget", {{"targetId", target_}}); }

}  // namespace testing_support
