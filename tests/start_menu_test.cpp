// The program from the outside: start-up, the start menu, the sign-in form and the about
// screen, driven headless with scripted keys and checked through the trace.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "testing/key_script.h"
#include "testing/program_run.h"

namespace {

using testing_support::exit_choice;
using testing_support::Json;
using testing_support::ProgramFolder;
using testing_support::ProgramRun;
using testing_support::splash_key;

std::string row(int column, const std::string& text) { return std::string(column - 1, ' ') + text; }

TEST(StartUp, SplashDrawsItsFigureInTwoHundredAndOneSteps) {
  ProgramFolder folder;
  const ProgramRun run = folder.run(splash_key() + exit_choice());
  ASSERT_EQ(run.status, 1) << run.error_output;

  std::vector<Json> lines, delays;
  for (const auto& r : run.trace) {
    if (r["op"] == "key") break;
    if (r["op"] == "line") lines.push_back(r);
    if (r["op"] == "delay") delays.push_back(r);
  }
  ASSERT_EQ(lines.size(), 201u * 8);
  ASSERT_EQ(delays.size(), 201u + 2);
  for (int i = 0; i < 201; ++i) EXPECT_EQ(delays[i]["ms"], 10) << "step " << i;
  EXPECT_EQ(delays[201]["ms"], 500);
  EXPECT_EQ(delays[202]["ms"], 500);

  const auto segment = [&](int step, int order) {
    const Json& l = lines[step * 8 + order];
    return std::vector<int>{l["x1"], l["y1"], l["x2"], l["y2"], l["color"]};
  };
  EXPECT_EQ(segment(0, 0), (std::vector<int>{50, 150, 50, 150, 2}));
  EXPECT_EQ(segment(0, 6), (std::vector<int>{550, 350, 400, 350, 2}));
  EXPECT_EQ(segment(200, 0), (std::vector<int>{50, 150, 450, 150, 2}));
  EXPECT_EQ(segment(200, 3), (std::vector<int>{102, 302, 102, 302, 2}));
  EXPECT_EQ(segment(200, 5), (std::vector<int>{502, 202, 502, 202, 2}));
  EXPECT_EQ(segment(200, 7), (std::vector<int>{550, 352, 202, 352, 2}));
  const auto texts = run.drawn_texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "WELCOME TO MAIL SERVER");
  EXPECT_EQ(texts[1], "PRESENTED BY MIRDAL TORVEN V");
}

TEST(StartMenu, ShowsItsChoicesAtTheirRowsAndExitsWithStatusOne) {
  ProgramFolder folder;
  const ProgramRun run = folder.run(splash_key() + exit_choice());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.ops("exit").back()["status"], 1);
  const auto screens = run.screens();
  ASSERT_GE(screens.size(), 2u);
  const auto& menu = screens[1];  // waiting for the first key of the choice
  EXPECT_EQ(menu[14], row(20, "1. Login"));
  EXPECT_EQ(menu[16], row(20, "2. Registration"));
  EXPECT_EQ(menu[18], row(20, "3. Exit"));
  EXPECT_EQ(menu[20], row(20, "4. About Us"));
  EXPECT_EQ(menu[22], row(20, "Enter Your Choice [1 to 4]:"));
  const Json key = run.ops("key")[1];
  EXPECT_EQ(key["reader"], "cin");
}

TEST(StartMenu, AnswersAnythingButOneToFourWithInvalidChoice) {
  for (const std::string answer : {"0", "5", "-1", "abc", "99999"}) {
    ProgramFolder folder;
    // The answer, a key for the message, then Exit.
    const ProgramRun run = folder.run(splash_key() + answer + "\nq3\n");
    EXPECT_EQ(run.status, 1) << answer;
    const auto screens = run.screens();
    // Waiting for the key after the message: the text stands below the typed answer.
    const auto keys = run.ops("key");
    std::size_t wait = 0;
    while (wait < keys.size() && keys[wait]["reader"] != "getch") ++wait;
    ASSERT_LT(++wait, keys.size()) << answer;  // the key after the splash's own getch
    while (wait < keys.size() && keys[wait]["reader"] != "getch") ++wait;
    ASSERT_LT(wait, keys.size()) << answer;
    EXPECT_EQ(screens[wait][22], row(20, "Enter Your Choice [1 to 4]: " + answer)) << answer;
    EXPECT_EQ(screens[wait][23], "Invalid Choice.") << answer;
  }
}

TEST(StartMenu, EmptyLinesAtThePromptWaitForANumber) {
  ProgramFolder folder;
  const ProgramRun run = folder.run(splash_key() + "\n\n  3\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console_text().find("Invalid Choice."), std::string::npos);
}

TEST(StartMenu, WhatFollowsTheChoiceStaysForTheNextRead) {
  ProgramFolder folder;
  // "4x": the about screen, one key, then the start menu takes the "x" as its next answer.
  const ProgramRun run = folder.run(splash_key() + "4x\n" + "k" + "q" + "3\n");
  EXPECT_EQ(run.status, 1);
  const auto texts = run.drawn_texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "VENTARA"), texts.end());
  const std::string console = run.console_text();
  EXPECT_NE(console.find("Invalid Choice."), std::string::npos);
  // "x" was taken without a key typed for it: exactly the scripted keys were read.
  EXPECT_EQ(run.ops("key").size(), 1u + 3 + 1 + 1 + 2);
}

TEST(AboutScreen, DrawsTheTitlePageInItsOrderAndReturnsAfterOneKey) {
  ProgramFolder folder;
  const ProgramRun run = folder.run(splash_key() + "4\nk3\n");
  EXPECT_EQ(run.status, 1);
  std::vector<Json> about;
  bool in_about = false;
  for (const auto& r : run.trace) {
    if (r["op"] == "outtextxy" && r["text"] == "PROJECT REPORT ON") in_about = true;
    if (in_about && r["op"] == "key") break;
    if (in_about && r["op"] == "outtextxy") about.push_back(r);
  }
  ASSERT_EQ(about.size(), 13u);
  EXPECT_EQ(about[1]["text"], " ZJ Mail Server ");
  EXPECT_EQ(about[3]["color"], 15);
  EXPECT_EQ(about[3]["x"], 48);
  EXPECT_EQ(about[6]["text"], "''MASTER OF COMPUTER APPLICATION''");
  EXPECT_EQ(about[6]["size"], 7);
  EXPECT_EQ(about[8]["text"], "MIRDAL TORVEN V   (04NUVXD38152)");
  EXPECT_EQ(about[12]["text"], "VENTARA");
  EXPECT_EQ(about[12]["y"], 350);
}

TEST(SignInForm, DrawsItsFieldsAndShowsOneStarPerKeyEnterIncluded) {
  ProgramFolder folder;
  // id, a password of three keys with a Backspace among them, a key for the refusal, Exit.
  const ProgramRun run = folder.run(splash_key() + "1\nuser@x.org\n" + "a\bc\n" + "k3\n");
  EXPECT_EQ(run.status, 1);
  const auto texts = run.drawn_texts();
  for (const char* t : {"Welcome To Mail Server ", "Enter Email ID", "Enter Password"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  const auto rects = run.ops("rectangle");
  const auto has_rect = [&](int l, int t, int r, int b) {
    return std::any_of(rects.begin(), rects.end(), [&](const Json& j) {
      return j["left"] == l && j["top"] == t && j["right"] == r && j["bottom"] == b &&
             j["color"] == 11;
    });
  };
  EXPECT_TRUE(has_rect(320, 200, 550, 230));
  EXPECT_TRUE(has_rect(320, 250, 550, 280));

  const auto screens = run.screens();
  const auto keys = run.ops("key");
  // The last password key is Enter, read with getch, after three keys and their stars; the
  // trace keeps no code of any of them.
  std::size_t enter = 0;
  int masked = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].contains("masked")) continue;
    EXPECT_EQ(keys[i], Json::parse(R"({"op":"key","reader":"getch","masked":true})"));
    enter = i;
    ++masked;
  }
  EXPECT_EQ(masked, 4);
  ASSERT_GT(enter, 0u);
  ASSERT_LT(enter + 1, screens.size());
  EXPECT_EQ(screens[enter][13], row(42, "user@x.org"));
  EXPECT_EQ(screens[enter][16], row(42, "***"));
  // Enter itself is answered with a star too.
  int stars = 0;
  bool in_password = false;
  for (const auto& r : run.trace) {
    if (r["op"] == "gotoxy" && r["col"] == 42 && r["row"] == 17) in_password = true;
    if (in_password && r["op"] == "clrscr") break;
    if (in_password && r["op"] == "write") stars += r["text"] == "*";
  }
  EXPECT_EQ(stars, 4);
}

TEST(CommandLine, RejectsAnUnknownBackendWithStatusTwo) {
  ProgramFolder folder;
  const ProgramRun run = folder.run("", {"--backend=paper"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.error_output.find("zjmail:"), std::string::npos);
}

// A password that could never be typed, or that anyone could type by pressing Enter; a delay
// factor that would never end a pause or means nothing.
TEST(CommandLine, RefusesUnusableSettingsWithAOneLineReason) {
  const std::pair<const char*, std::string> refused[] = {
      {"ZJMAIL_ADMIN_PASSWORD", std::string(20, 'p')},
      {"ZJMAIL_ADMIN_PASSWORD", ""},
      {"ZJMAIL_ADMIN_PASSWORD", "morel\n"},
      {"ZJMAIL_ADMIN_PASSWORD", "mo\x7frel"},
      {"ZJMAIL_ADMIN_PASSWORD", "\tmorel"},
      {"ZJMAIL_DELAY_SCALE", "inf"},
      {"ZJMAIL_DELAY_SCALE", "nan"},
      {"ZJMAIL_DELAY_SCALE", "1e999"},
      {"ZJMAIL_DELAY_SCALE", "-0.5"},
      {"ZJMAIL_DELAY_SCALE", "fast"},
  };
  ProgramFolder folder;
  for (const auto& [name, value] : refused) {
    const ProgramRun run = folder.run("", {}, {{name, value}});
    EXPECT_EQ(run.status, 2) << name << "=" << value;
    EXPECT_EQ(run.error_output.rfind(std::string("zjmail: ") + name, 0), 0u) << run.error_output;
    EXPECT_EQ(std::count(run.error_output.begin(), run.error_output.end(), '\n'), 1)
        << run.error_output;
  }
  // The longest password that can be typed, and a delay factor of a fraction, are taken.
  for (const auto& [name, value] :
       {std::pair<const char*, std::string>{"ZJMAIL_ADMIN_PASSWORD", std::string(19, 'p')},
        {"ZJMAIL_DELAY_SCALE", "0.25"}})
    EXPECT_EQ(folder.run("", {}, {{name, value}}).status, 3) << name;
}

// The pictures show mail, so the folder made for them and every picture are the owner's alone.
TEST(CommandLine, MakesTheSnapshotFolderAndItsPicturesOwnerOnly) {
  namespace fs = std::filesystem;
  ProgramFolder folder;
  std::filesystem::create_directory(folder.path() / "shots");
  const ProgramRun run = folder.run("k3\n", {"--snapshots=shots/run"});
  ASSERT_EQ(run.status, 1) << run.error_output;
  const fs::path shots = folder.path() / "shots" / "run";
  EXPECT_EQ(fs::status(shots).permissions() & fs::perms::mask, fs::perms::owner_all);
  int pictures = 0;
  for (const auto& entry : fs::directory_iterator(shots)) {
    ++pictures;
    EXPECT_EQ(fs::status(entry).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write)
        << entry.path();
  }
  EXPECT_GE(pictures, 2);
}

// Runs zjmail in `folder` with `args`, standard input and output from `in` and `out` (paths),
// and gives its status and what it wrote on standard error.
std::pair<int, std::string> run_with(const ProgramFolder& folder,
                                     const std::vector<std::string>& args, const char* in,
                                     const char* out) {
  const std::string err = (folder.path() / ".err").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
  posix_spawn_file_actions_addopen(&actions, 0, in, O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_RDWR | O_CREAT | O_NOCTTY, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {ZJMAIL_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, folder.read_file(".err")};
}

// A path the user named whose folder is missing says which folder; none is made for it.
TEST(CommandLine, APathInAMissingFolderNamesTheFolder) {
  struct Case {
    const char* option;
    const char* refusal;
    const char* missing;
  };
  const Case cases[] = {
      {"--snapshots=none/run", "cannot make the snapshot folder ", "none"},
      {"--snapshots=none/deeper/run/", "cannot make the snapshot folder ", "none/deeper"},
      {"--trace=none/t", "cannot write the trace ", "none"},
  };
  for (const Case& c : cases) {
    ProgramFolder folder;
    const auto [status, said] =
        run_with(folder, {"--keys=/dev/null", c.option}, "/dev/null", "/dev/null");
    EXPECT_EQ(status, 2) << c.option;
    const std::string missing = (folder.path() / c.missing).string();
    EXPECT_NE(said.find(c.refusal), std::string::npos) << c.option << ": " << said;
    EXPECT_NE(said.find(": the folder " + missing + " does not exist\n"), std::string::npos)
        << c.option << ": " << said;
    EXPECT_FALSE(folder.exists("none")) << c.option;
  }
}

// "-" names standard output, as it names standard input for --keys: no file of that name.
TEST(CommandLine, ATraceOfDashGoesToStandardOutput) {
  ProgramFolder folder;
  folder.write_file("keys", splash_key());
  const std::string out = (folder.path() / "out").string();
  const auto [status, said] =
      run_with(folder, {"--keys=keys", "--trace=-"}, "/dev/null", out.c_str());
  EXPECT_EQ(status, 3) << said;
  EXPECT_FALSE(folder.exists("-"));
  const std::string traced = folder.read_file("out");
  EXPECT_EQ(traced.rfind("{\"op\":\"initgraph\"}\n", 0), 0u) << traced.substr(0, 200);
  EXPECT_NE(traced.find("{\"op\":\"exit\",\"status\":3}\n"), std::string::npos);
}

// The terminal backend names which of standard input and output is not a terminal.
TEST(CommandLine, TheTerminalBackendNamesWhatIsNotATerminal) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const std::string tty = ptsname(terminal);
  struct Case {
    const char* in;
    const char* out;
    const char* said;
  };
  const Case cases[] = {
      {tty.c_str(), "out", "zjmail: standard output is not a terminal\n"},
      {"/dev/null", tty.c_str(), "zjmail: standard input is not a terminal\n"},
      {"/dev/null", "out", "zjmail: standard input and output are not a terminal\n"},
  };
  for (const Case& c : cases) {
    ProgramFolder folder;
    const auto [status, said] = run_with(folder, {"--backend=terminal"}, c.in, c.out);
    EXPECT_EQ(status, 2) << c.said;
    EXPECT_EQ(said, c.said);
  }
  ::close(terminal);
}

TEST(CommandLine, RefusesARendererItDoesNotKnow) {
  ProgramFolder folder;
  const ProgramRun run = folder.run("", {}, {{"ZJMAIL_RENDERER", "fast"}});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.error_output.find("ZJMAIL_RENDERER is neither software nor accelerated: fast"),
            std::string::npos);
}

TEST(CommandLine, RefusesALockWaitThatIsNoWait) {
  for (const char* wait : {"30", "0s", "-1s", "s", "2h", "1.5s"}) {
    ProgramFolder folder;
    const ProgramRun run = folder.run("", {}, {{"ZJMAIL_LOCK_WAIT", wait}});
    EXPECT_EQ(run.status, 2) << wait;
    EXPECT_NE(run.error_output.find("ZJMAIL_LOCK_WAIT is not a wait"), std::string::npos)
        << wait << ": " << run.error_output;
  }
}

// The lock held elsewhere all along: the registration gives up after the wait the setting
// names, and says why, well before the default's 30 s.
TEST(CommandLine, WaitsForTheLockAsLongAsTheSettingSays) {
  ProgramFolder folder;
  const int lock = ::open((folder.path() / "zjmail lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(lock, 0);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(lock, F_OFD_SETLK, &whole), 0);
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun run =
      folder.run(splash_key() + testing_support::register_user("Ann", "ann@x.org") + "k" +
                     exit_choice(),
                 {}, {{"ZJMAIL_LOCK_WAIT", "300ms"}});
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(lock);
  // The reason is wrapped at the screen's edge: "... the folder is\n\t\t\tbusy".
  const std::string shown = run.console_text();
  EXPECT_NE(shown.find("could not lock the file \"zjmail lock\": the folder is"),
            std::string::npos)
      << shown;
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "zjmail.txt"));
}

TEST(CommandLine, EndsWithStatusThreeWhenTheKeysRunOut) {
  ProgramFolder folder;
  const ProgramRun run = folder.run(splash_key());
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.error_output.find("zjmail: no more keys"), std::string::npos);
  EXPECT_EQ(run.trace.back()["op"], "exit");
  EXPECT_EQ(run.trace.back()["status"], 3);
}

}  // namespace
