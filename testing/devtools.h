#pragma once
// A small client of the browser's DevTools protocol, for tests that drive a page in headless
// Chromium: the browser is started with its protocol on two pipes (it reads commands on fd 3 and
// writes answers and events on fd 4, each message JSON ended by a NUL byte). Every wait is
// bounded; a command that gets no answer in time, an error answer or a browser that went away
// throws DevToolsError saying which. The browser is killed and its scratch profile removed when
// the Browser object goes.

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace testing_support {

using DevJson = nlohmann::json;

struct DevToolsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The browser Debian installs, or "" when there is none (the tests then skip, saying so).
std::string chromium_binary();

class Page;

class Browser {
 public:
  // Starts headless Chromium on a fresh profile; throws DevToolsError when it does not answer.
  explicit Browser(std::chrono::milliseconds answer_within = std::chrono::seconds(20));
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Opens a new page (a target of its own, attached as a flat session) on about:blank.
  Page open_page();

  // How long each command waits for its answer from now on.
  void answer_within(std::chrono::milliseconds wait) { answer_within_ = wait; }

  // Sends `method` to the browser (session "" ) or to a page's session and waits for its answer,
  // keeping the events that come meanwhile. Returns the answer's "result".
  DevJson command(const std::string& method, const DevJson& params = DevJson::object(),
                  const std::string& session = "");
  // Waits for an event `method` of `session`, taking it from those already kept first.
  DevJson wait_event(const std::string& method, const std::string& session,
                     std::chrono::milliseconds limit);

  // The browser's standard error so far, for a failure message.
  std::string log() const;
  pid_t pid() const { return pid_; }
  // The scratch folder of its profile and its output, removed with it.
  const std::filesystem::path& scratch() const { return profile_; }

 private:
  void start();
  void send(const DevJson& message);
  // Reads one message, waiting until `deadline`; false when none came in time.
  bool receive(DevJson& message, std::chrono::steady_clock::time_point deadline);
  void stop();
  void keep_event(DevJson event);

  std::filesystem::path profile_;
  std::chrono::milliseconds answer_within_;
  pid_t pid_ = -1;
  int to_browser_ = -1, from_browser_ = -1;
  std::string pending_;         // bytes read past the last whole message
  std::deque<DevJson> events_;  // events read while waiting for an answer
  int next_id_ = 1;
};

// Keys as a person types them, one key press each: the characters of `keys`, with '\n' and '\r'
// both the Enter key, '\b' Backspace, '\t' Tab, '\x1b' Escape and bytes 1..26 Ctrl with a letter.
class Page {
 public:
  // Runs `script` in every document the page loads from now on, before the document's own.
  void add_script_on_load(const std::string& script);
  // Loads `url` and waits until the document has loaded.
  void navigate(const std::string& url, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The value of the JavaScript `expression`; a promise is awaited. Throws on a script error.
  DevJson evaluate(const std::string& expression);
  // Evaluates `expression` until it is true, every few milliseconds, for at most `limit`;
  // whether it became true.
  bool wait_until(const std::string& expression, std::chrono::milliseconds limit);
  void type(const std::string& keys);
  void press(unsigned char key);  // one key of type()
  // Closes the page's target.
  void close();

  const std::string& session() const { return session_; }
  Browser& browser() { return *browser_; }

 private:
  friend class Browser;
  Page(Browser& browser, std::string target, std::string session)
      : browser_(&browser), target_(std::move(target)), session_(std::move(session)) {}

  Browser* browser_;
  std::string target_, session_;
};

}  // namespace testing_support
