#pragma once
// Runs the real zjmail headless in a folder of its own, with scripted keys, and reads back
// what it did: the exit status, standard error and the trace.

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

using Json = nlohmann::ordered_json;

struct ProgramRun {
  int status = -1;
  bool timed_out = false;  // killed by wait_at_most
  std::string error_output;
  std::vector<Json> trace;
  std::string trace_file;  // the trace as the program wrote it, byte for byte

  // The records with this "op", in order.
  std::vector<Json> ops(const std::string& op) const;
  // Everything written to and echoed on the console, concatenated.
  std::string console_text() const;
  // Console rows as they stood each time the program waited for a key (replayed from the
  // trace): screens()[i][r - 1] is row r at the i-th key wait, trailing blanks removed.
  std::vector<std::vector<std::string>> screens() const;
  // The texts drawn with outtextxy, in order.
  std::vector<std::string> drawn_texts() const;
  // Whether `text` was drawn with outtextxy at some point.
  bool drew(const std::string& text) const;
};

class ProgramFolder;

// A run started and not yet waited for, so that several can run at once in one folder.
class StartedRun {
 public:
  // Waits for the program to end and reads back what it did (a piped run's keys end first).
  ProgramRun wait();
  // The same, but a program still running after `limit` is killed (SIGKILL) and marked so.
  ProgramRun wait_at_most(std::chrono::milliseconds limit);
  int pid() const { return pid_; }

  // For a run started with start_piped: more keys, taken as the program wants them.
  void feed(const std::string& keys);
  // Waits until the program has written or drawn `text` and waits for a key or a line (its
  // trace, written out at each key wait, holds it); false when it has not after `seconds`.
  bool wait_until_shown(const std::string& text, int seconds = 20) const;

 private:
  friend class ProgramFolder;
  StartedRun(const ProgramFolder& folder, int pid, std::string tag, int keys_fd = -1)
      : folder_(folder), pid_(pid), tag_(std::move(tag)), keys_fd_(keys_fd) {}
  ProgramRun read_back(int wait_status, bool timed_out);

  const ProgramFolder& folder_;
  int pid_;
  std::string tag_;  // its own key, trace and error files are named with it
  int keys_fd_;      // the write end of a piped run's keys, else -1
};

class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  const std::filesystem::path& path() const { return dir_; }

  // Runs zjmail with `keys` (every byte a key); `extra_args` are added to the command line.
  ProgramRun run(const std::string& keys, const std::vector<std::string>& extra_args = {},
                 const std::map<std::string, std::string>& env = {}) const;
  // Starts zjmail as run() does and returns at once; `tag` (unique among the runs going on
  // at the same time) names its key, trace and error files.
  StartedRun start(const std::string& keys, const std::string& tag,
                   const std::vector<std::string>& extra_args = {},
                   const std::map<std::string, std::string>& env = {}) const;

  // Starts zjmail with its keys on a pipe (--keys=-), fed step by step with StartedRun::feed.
  StartedRun start_piped(const std::string& tag, const std::vector<std::string>& extra_args = {},
                         const std::map<std::string, std::string>& env = {}) const;

  // Runs zjmail with `args` alone (a command beside the screens, such as export), `input` on
  // its standard input; the run has no trace.
  ProgramRun command(const std::vector<std::string>& args, const std::string& input) const;

  std::string read_file(const std::string& name) const;
  void write_file(const std::string& name, const std::string& bytes) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path dir_;
};

// The system's text from a trace text field (each character U+00b is the byte b).
std::string trace_bytes(const Json& text_field);

}  // namespace testing_support
