#pragma once
// The commands beside the screens: `zjmail export` and `zjmail check [--repair]`, which run
// after the same start-up as the screens (settings, folder), then end the process; and
// `zjmail folder-service`, which becomes the shared folder's service; and `zjmail serve`, which
// becomes the web server.

#include <CLI/CLI.hpp>

#include "check/check.h"
#include "export/export.h"
#include "web/options.h"

namespace app {

struct ToolCommand {
  enum class Kind { kNone, kExport, kCheck, kFolderService, kServe };
  Kind kind = Kind::kNone;
  exporting::ExportRequest export_request;
  checking::CheckRequest check_request;
  // Where check reads the administrator password in the shared folder.
  exporting::PasswordSource check_password = exporting::PasswordSource::kTerminal;
  web::ServeOptions serve_options;
};

// Declares the commands on the command line; `tool` is filled in as they are parsed.
void add_tool_commands(CLI::App& cli, ToolCommand& tool);

// The exit status of the command.
int run_tool_command(const ToolCommand& tool);

}  // namespace app
