#pragma once
// What the browser tests share: a data folder with the tests' fixed clock, `zjmail serve` on it,
// a browser, and verbs for the page that shows the program (open it, read its state, look at its
// canvas against the pinned pictures).

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screen/framebuffer.h"
#include "testing/devtools.h"
#include "testing/golden_session.h"
#include "testing/program_run.h"
#include "testing/web_server.h"

namespace testing_support {

using namespace std::chrono_literals;

// A folder that is not shared is served only when its administrator password is not the default.
inline constexpr char kWebAdminPassword[] = "tapir";

// The page's own state, as its script keeps it.
inline constexpr char kSessionRunning[] =
    "window.zjmail && window.zjmail.framesDrawn > 0 && window.zjmail.ended === null";
inline constexpr char kSessionEnded[] = "window.zjmail && window.zjmail.ended !== null";
inline constexpr char kNoticeShown[] =
    "(() => { const n = document.getElementById('notice');"
    "  return !!n && getComputedStyle(n).display !== 'none' && n.offsetParent !== null"
    "    && !!document.getElementById('again'); })()";

// Keeps every WebSocket the page opens, and what it sends, where a test can reach them.
inline constexpr char kSocketWatch[] =
    "window.__sockets = []; window.__sent = [];"
    "window.WebSocket = class extends window.WebSocket {"
    "  constructor(...a) { super(...a); window.__sockets.push(this); }"
    "  send(m) { window.__sent.push(m); return super.send(m); } };";

// The golden session's keys with the web folder's administrator password.
std::vector<SessionPiece> web_golden_session();

class WebPageTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts `zjmail serve` on the folder with `args` added after --data-dir.
  std::unique_ptr<WebServer> serve(const std::vector<std::string>& args = {});
  // The environment the server and so its programs get: the fixed clock and the password.
  std::map<std::string, std::string> environment() const;

  // A new page on the server's address, loaded; with `watch_sockets`, kSocketWatch runs first.
  Page open(const WebServer& server, bool watch_sockets = false);
  // open(), then waits until the program has drawn its first frame.
  Page open_program(const WebServer& server, bool watch_sockets = false);

  // Whether the canvas comes to show the golden picture `name` within `limit`; on a mismatch
  // the picture seen and the difference are written beside the build's other mismatches.
  ::testing::AssertionResult shows_golden(Page& page, const std::string& name,
                                          std::chrono::milliseconds limit = 15s);
  ::testing::AssertionResult shows(Page& page, const screen::Framebuffer& expected,
                                   const std::string& name, std::chrono::milliseconds limit = 15s);

  Browser& browser();
  ProgramFolder folder_;

 private:
  std::unique_ptr<Browser> browser_;
};

// The pictures the headless program leaves with --snapshots after typing `keys`, with the web
// tests' settings, in `into` (a scratch folder when not given) that first gets a copy of the
// files of `from` (when given): one at each key wait, then one at exit.
std::vector<screen::Framebuffer> headless_snapshots(const std::string& keys,
                                                    const ProgramFolder* from = nullptr,
                                                    const ProgramFolder* into = nullptr);

}  // namespace testing_support
