/*
 * Starts the program as a child process in a scratch directory, hands it its keys, and turns its
 * exit status, error output and trace into a ProgramRun. The starting methods build the arguments
 * and share one fork-and-exec helper; waiting on the StartedRun then reads back the files named
 * with its tag and deletes them. The query methods work on the parsed trace alone, so they need
 * neither the files nor a live process. A StartedRun keeps a reference to its folder, so the
 * folder has to outlive it.
 */
#include "testing/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "screen/console.h"
#include "screen/utf8.h"

namespace testing_support {
namespace fs = std::filesystem;

std::string trace_bytes(const Json& text_field) {
  std::string bytes;
  // The trace is UTF-8, so a byte such as 0xDB stands there as two bytes; decoded to U+00DB it
  // narrows back to the one byte.
  for (const char32_t c : screen::code_points(text_field.get<std::string>()))
    bytes += static_cast<char>(c);
  return bytes;
}

std::vector<Json> ProgramRun::ops(const std::string& op) const {
  std::vector<Json> found;
  for (const auto& r : trace)
    if (r["op"] == op) found.push_back(r);
  return found;
}

std::string ProgramRun::console_text() const {
  std::string text;
  for (const auto& r : trace)
    if (r["op"] == "write" || r["op"] == "echo") text += trace_bytes(r["text"]);
  return text;
}

std::vector<std::string> ProgramRun::drawn_texts() const {
  std::vector<std::string> texts;
  for (const auto& r : ops("outtextxy")) texts.push_back(trace_bytes(r["text"]));
  return texts;
}

bool ProgramRun::drew(const std::string& text) const {
  const auto texts = drawn_texts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Replays the console records through a Console of its own and takes a shot at each "key" record,
// so what is written after the last key wait is in no shot.
std::vector<std::vector<std::string>> ProgramRun::screens() const {
  screen::Console console;
  std::vector<std::vector<std::string>> shots;
  for (const auto& r : trace) {
    const std::string op = r["op"];
    if (op == "clrscr" || op == "initgraph")
      console.clear();
    else if (op == "gotoxy")
      console.gotoxy(r["col"], r["row"]);
    else if (op == "write" || op == "echo")
      console.write(trace_bytes(r["text"]));
    else if (op == "key") {
      std::vector<std::string> rows;
      for (int row = 1; row <= screen::Console::kRows; ++row) rows.push_back(console.row_text(row));
      shots.push_back(rows);
    }
  }
  return shots;
}

ProgramFolder::ProgramFolder() {
  // mkdtemp fills in the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/zjmail-test-XXXXXX";
  dir_ = mkdtemp(pattern);
}

ProgramFolder::~ProgramFolder() {
  // With an error code remove_all reports failure there instead of throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string ProgramFolder::read_file(const std::string& name) const {
  // A file that cannot be opened reads as empty, which lets wait_until_shown poll before the trace
  // exists.
  std::ifstream in(dir_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void ProgramFolder::write_file(const std::string& name, const std::string& bytes) const {
  std::ofstream(dir_ / name, std::ios::binary) << bytes;
}

bool ProgramFolder::exists(const std::string& name) const { return fs::exists(dir_ / name); }

ProgramRun ProgramFolder::run(const std::string& keys, const std::vector<std::string>& extra_args,
                              const std::map<std::string, std::string>& env) const {
  return start(keys, "", extra_args, env).wait();
}

namespace {

// Forks zjmail in `dir` with `args`, standard error to `err_file`, and standard input from
// `stdin_fd` when it is not -1.
int spawn(const fs::path& dir, std::vector<std::string> args, const fs::path& err_file,
          const std::map<std::string, std::string>& env, int stdin_fd) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The child leaves with _exit, not exit, so that it neither flushes stdio buffers copied from
    // the parent nor runs the parent's exit handlers.
    if (chdir(dir.c_str()) != 0) _exit(127);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    if (!freopen(err_file.c_str(), "w", stderr)) _exit(127);
    // dup2 leaves the copy without close-on-exec, so descriptor 0 survives execv while the pipe's
    // own ends close.
    if (stdin_fd >= 0 && dup2(stdin_fd, 0) < 0) _exit(127);
    std::vector<char*> argv;
    // The pointers lead into the strings of args, which must stay unchanged until execv.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

}  // namespace

StartedRun ProgramFolder::start(const std::string& keys, const std::string& tag,
                                const std::vector<std::string>& extra_args,
                                const std::map<std::string, std::string>& env) const {
  const fs::path keys_file = dir_ / (".keys" + tag), trace_file = dir_ / (".trace" + tag),
                 err_file = dir_ / (".err" + tag);
  // The temporary stream closes at the end of the statement, so the keys are written out before
  // the child starts.
  std::ofstream(keys_file, std::ios::binary) << keys;
  std::vector<std::string> args = {ZJMAIL_BINARY, "--keys=" + keys_file.string(),
                                   "--trace=" + trace_file.string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  return StartedRun(*this, spawn(dir_, args, err_file, env, -1), tag);
}

StartedRun ProgramFolder::start_piped(const std::string& tag,
                                      const std::vector<std::string>& extra_args,
                                      const std::map<std::string, std::string>& env) const {
  int keys[2];
  // Close-on-exec on both ends keeps the children from holding the write end; one that did would
  // never see its input end.
  if (pipe2(keys, O_CLOEXEC) != 0) return StartedRun(*this, -1, tag);
  std::vector<std::string> args = {ZJMAIL_BINARY, "--keys=-",
                                   "--trace=" + (dir_ / (".trace" + tag)).string()};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  const int pid = spawn(dir_, args, dir_ / (".err" + tag), env, keys[0]);
  close(keys[0]);
  return StartedRun(*this, pid, tag, keys[1]);
}

ProgramRun ProgramFolder::command(const std::vector<std::string>& args,
                                  const std::string& input) const {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv = {ZJMAIL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  // The tag has to match the name ".err-command", since read_back finds the file by it; with no
  // trace file there, the trace comes back empty.
  StartedRun run(*this, spawn(dir_, argv, dir_ / ".err-command", {}, in[0]), "-command");
  close(in[0]);
  run.keys_fd_ = in[1];
  run.feed(input);
  return run.wait();
}

void StartedRun::feed(const std::string& keys) {
  for (std::size_t at = 0; keys_fd_ >= 0 && at < keys.size();) {
    // A write may take only part of the keys, so the loop goes on from where it stopped.
    const ssize_t n = ::write(keys_fd_, keys.data() + at, keys.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

bool StartedRun::wait_until_shown(const std::string& text, int seconds) const {
  const fs::path trace = folder_.path() / (".trace" + tag_);
  // The JSON spelling escapes the text as the trace does; without its outer quotes it also matches
  // inside a longer field.
  const std::string spelled = Json(Json::string_t(text)).dump();
  const std::string inner = spelled.substr(1, spelled.size() - 2);
  // A hundred tries a second with 10 ms between them: the default 20 seconds make 2000 tries, and
  // the time spent reading comes on top.
  for (int tries = 0; tries < seconds * 100; ++tries) {
    const std::string so_far = folder_.read_file(".trace" + tag_);
    const auto at = so_far.find(inner);
    // Written out, and a key wait after it: the program stands waiting on that screen.
    if (at != std::string::npos && so_far.find("\"op\":\"key", at) == std::string::npos &&
        so_far.ends_with("\n"))
      return true;
    usleep(10'000);
  }
  return false;
}

ProgramRun StartedRun::wait() {
  // Closing the write end is what tells the program that no more keys come; the -1 turns any later
  // feed into a no-op.
  if (keys_fd_ >= 0) close(keys_fd_), keys_fd_ = -1;
  int wstatus = 0;
  waitpid(pid_, &wstatus, 0);
  return read_back(wstatus, false);
}

ProgramRun StartedRun::wait_at_most(std::chrono::milliseconds limit) {
  if (keys_fd_ >= 0) close(keys_fd_), keys_fd_ = -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int wstatus = 0;
  bool timed_out = false;
  while (waitpid(pid_, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      // Collects the killed process, so that no zombie is left, and sets wstatus to the signal
      // that ended it.
      waitpid(pid_, &wstatus, 0);
      timed_out = true;
      break;
    }
    usleep(2000);
  }
  return read_back(wstatus, timed_out);
}

ProgramRun StartedRun::read_back(int wstatus, bool timed_out) {
  ProgramRun result;
  result.timed_out = timed_out;
  // A death by signal is reported as shells do it: SIGKILL, 9, gives 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.error_output = folder_.read_file(".err" + tag_);
  result.trace_file = folder_.read_file(".trace" + tag_);
  std::istringstream trace(result.trace_file);
  // One JSON record a line. A malformed line throws when the program ended by itself.
  for (std::string line; std::getline(trace, line);) {
    // A program killed in the middle of a record leaves that record torn.
    Json record = Json::parse(line, nullptr, !timed_out);
    if (!record.is_discarded()) result.trace.push_back(std::move(record));
  }
  // Removing a file that does not exist is no error, so runs without a key or trace file pass here
  // too.
  for (const char* kind : {".keys", ".trace", ".err"}) fs::remove(folder_.path() / (kind + tag_));
  return result;
}

}  // namespace testing_support
