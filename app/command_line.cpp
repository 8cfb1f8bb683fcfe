#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <map>

namespace app {

ParseResult parse_command_line(int argc, char** argv) {
  CLI::App cli{"ZJ Mail Server: mail for the users of one computer, in one full-screen program.",
               "zjmail"};
  cli.set_version_flag("--version", std::string("zjmail ") + ZJMAIL_VERSION);
  CommandLine cl;
  const std::map<std::string, BackendKind> kinds = {{"window", BackendKind::kWindow},
                                                    {"terminal", BackendKind::kTerminal},
                                                    {"headless", BackendKind::kHeadless}};
  std::string backend;
  cli.add_option("--backend", backend,
                 "window, terminal or headless (default: a window when a display can be "
                 "opened, else the terminal)")
      ->option_text("KIND")
      ->check(CLI::IsMember({"window", "terminal", "headless"}));
  cli.add_option("--keys", cl.keys_file,
                 "headless input, - for standard input: every byte is one key press; implies "
                 "--backend=headless")
      ->option_text("FILE");
  cli.add_option("--trace", cl.trace_file, "write every screen operation as JSON Lines")
      ->option_text("FILE");
  cli.add_option("--snapshots", cl.snapshot_dir,
                 "write the screen as DIR/00001.png, ... at every key wait and at exit")
      ->option_text("DIR");
  cli.footer(
      "Settings: ZJMAIL_ADMIN_PASSWORD (default morel), ZJMAIL_DRIVER_DIR (font files), "
      "ZJMAIL_DELAY_SCALE (factor for real delays; 0 runs them at once), ZJMAIL_RENDERER "
      "(the window's renderer: software, the default, or accelerated).\n"
      "Exit status: 1 after Exit or a closed window; 2 for a bad command line or no display; "
      "3 when a headless run has used up its keys.");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return {std::nullopt, cli.exit(e)};
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "zjmail: %s\n", e.what());
    return {std::nullopt, 2};
  }
  if (!backend.empty()) cl.backend = kinds.at(backend);
  if (cl.keys_file) {
    if (cl.backend != BackendKind::kAuto && cl.backend != BackendKind::kHeadless) {
      std::fprintf(stderr, "zjmail: --keys goes with the headless backend only\n");
      return {std::nullopt, 2};
    }
    cl.backend = BackendKind::kHeadless;
  }
  return {cl, 0};
}

}  // namespace app
