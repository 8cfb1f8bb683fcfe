#pragma once
// The --help pages of the program and its commands: every line within 80 columns, and a last
// line that points to the manual.

#include <CLI/CLI.hpp>
#include <memory>

namespace app {

// A formatter for `cli` and the commands added to it afterwards (they copy it when made).
std::shared_ptr<CLI::Formatter> help_formatter();

}  // namespace app
