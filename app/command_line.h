#pragma once
// The command line: everything is optional and changes nothing of what the screens do.

#include <optional>
#include <string>

#include "app/tool_commands.h"

namespace app {

enum class BackendKind { kAuto, kWindow, kTerminal, kHeadless, kWeb };

struct CommandLine {
  BackendKind backend = BackendKind::kAuto;
  std::optional<std::string> keys_file;  // "-" for standard input
  std::optional<std::string> trace_file;
  std::optional<std::string> snapshot_dir;
  std::optional<std::string> data_dir;  // the folder of the program's files
  bool per_user = false;                // the data folder is the user's own (app/data_dir.h)
  bool shared = false;  // the shared folder of every user, through its service (app/folder/)
  ToolCommand tool;     // `zjmail export` or `zjmail check` instead of the screens
};

struct ParseResult {
  std::optional<CommandLine> command_line;  // nothing when the run ends here
  int exit_status = 0;                      // for --help, --version and bad arguments
};

ParseResult parse_command_line(int argc, char** argv);

// Makes the paths the user named absolute, against the current directory, so that they keep
// their meaning once the program has changed into its data folder. "-" stays standard input.
void resolve_user_paths(CommandLine& cl);

}  // namespace app
