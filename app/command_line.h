#pragma once
// The command line: everything is optional and changes nothing of what the screens do.

#include <optional>
#include <string>

namespace app {

enum class BackendKind { kAuto, kWindow, kTerminal, kHeadless };

struct CommandLine {
  BackendKind backend = BackendKind::kAuto;
  std::optional<std::string> keys_file;  // "-" for standard input
  std::optional<std::string> trace_file;
  std::optional<std::string> snapshot_dir;
  bool shared = false;  // the shared folder of every user, through its helper
};

struct ParseResult {
  std::optional<CommandLine> command_line;  // nothing when the run ends here
  int exit_status = 0;                      // for --help, --version and bad arguments
};

ParseResult parse_command_line(int argc, char** argv);

}  // namespace app
