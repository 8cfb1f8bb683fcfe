/*
 * Turns the arguments into a CommandLine, or into an exit status when the run ends at once. CLI11
 * checks each option by itself; the rules between options are checked by hand after the parse, and
 * a breach prints one line on standard error and gives status 2. resolve_user_paths is a separate
 * step that must run before the program changes folder, because it resolves names against the
 * current directory.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <map>

#include "app/help_format.h"

namespace app {

ParseResult parse_command_line(int argc, char** argv) {
  CLI::App cli{"ZJ Mail Server: mail for the users of one computer, in one full-screen program.",
               "zjmail"};
  cli.formatter(help_formatter());
  cli.set_version_flag("--version",
                       std::string("zjmail (ZJ Mail Server) ") + ZJMAIL_VERSION +
                           "\nCopyright (C) 2026 the ZJ Mail Server developers"
                           "\nLicense MIT <https://opensource.org/license/mit>: you may "
                           "change and share it."
                           "\nThere is NO WARRANTY, to the extent permitted by law.");
  const std::string kDisplay = "Display", kFolder = "Data folder",
                    kDebugging = "Scripted runs and debugging";
  // The options below are bound to the members of this object by reference, so it is filled during
  // cli.parse and must outlive it.
  CommandLine cl;
  const std::map<std::string, BackendKind> kinds = {{"window", BackendKind::kWindow},
                                                    {"terminal", BackendKind::kTerminal},
                                                    {"headless", BackendKind::kHeadless},
                                                    {"web", BackendKind::kWeb}};
  // Taken as text first and turned into a BackendKind after the parse, so that IsMember can reject
  // an unknown word with its own message.
  std::string backend;
  cli.add_option("--backend", backend,
                 "window, terminal or headless (default: a window when a display can be "
                 "opened, else the terminal); web is a session of zjmail serve, which starts it")
      ->option_text("KIND")
      ->group(kDisplay)
      ->check(CLI::IsMember({"window", "terminal", "headless", "web"}));
  cli.add_option("--keys", cl.keys_file,
                 "headless input, - for standard input: every byte is one key press; implies "
                 "--backend=headless")
      ->option_text("FILE")
      ->group(kDebugging);
  cli.add_option("--trace", cl.trace_file, "write every screen operation as JSON Lines")
      ->option_text("FILE")
      ->group(kDebugging);
  cli.add_option("--snapshots", cl.snapshot_dir,
                 "write the screen as DIR/00001.png, ... at every key wait and at exit")
      ->option_text("DIR")
      ->group(kDebugging);
  cli.add_option("--data-dir", cl.data_dir,
                 "keep the accounts, the mailboxes and the lock in DIR, an "
                 "existing folder (default: ZJMAIL_DATA_DIR, else the current "
                 "directory)")
      ->option_text("DIR")
      ->group(kFolder);
  cli.add_flag("--per-user", cl.per_user,
               "keep them in the user's own folder, $XDG_DATA_HOME/zjmail (default "
               "~/.local/share/zjmail), made owner-only when missing")
      ->group(kFolder);
  cli.add_flag("--shared", cl.shared,
               "use the shared folder of every user of the computer, through its folder "
               "service, for the screens and export (check: by root)")
      ->group(kFolder);
  // Registers the tool commands on the same parser, which has to happen before cli.parse sees the
  // arguments.
  add_tool_commands(cli, cl.tool);
  cli.footer(
      "Settings: ZJMAIL_ADMIN_PASSWORD (default morel), ZJMAIL_DRIVER_DIR (font files), "
      "ZJMAIL_DELAY_SCALE (factor for real delays; 0 runs them at once), ZJMAIL_DATA_DIR (as "
      "--data-dir), ZJMAIL_RENDERER (the window's renderer: software, the default, or "
      "accelerated).\n"
      "Exit status: 0 after --help or --version; 1 after Exit or a closed window; 2 for a bad "
      "command line, a data folder that cannot be used or no display; 3 when a headless run "
      "has used up its keys; 128+N when ended by signal N.");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // --help and --version arrive here as exceptions. CLI::Success is itself a CLI::ParseError, so
    // this handler has to stand before the general one, or both options would end with status 2.
    // cli.exit prints the text and returns 0.
    return {std::nullopt, cli.exit(e)};
  } catch (const CLI::ParseError& e) {
    // Printed here and not through cli.exit, so that every bad command line gives status 2 in
    // place of CLI11's own error codes.
    std::fprintf(stderr, "zjmail: %s\n", e.what());
    return {std::nullopt, 2};
  }
  // Without --backend the text is empty and the kind stays kAuto. IsMember has let through just
  // the four words that are keys of `kinds`, so at() finds its entry; a new backend must be added
  // to both lists.
  if (!backend.empty()) cl.backend = kinds.at(backend);
  // Both options choose the data folder, so neither could win without silently ignoring the other.
  if (cl.per_user && cl.data_dir) {
    std::fprintf(stderr, "zjmail: give --data-dir or --per-user, not both\n");
    return {std::nullopt, 2};
  }
  // At most one of the two can still be set here. With all three options given, the user sees the
  // message above, not this one.
  if (cl.shared && (cl.per_user || cl.data_dir)) {
    std::fprintf(stderr,
                 "zjmail: --shared is the shared folder: give it without --data-dir or "
                 "--per-user\n");
    return {std::nullopt, 2};
  }
  if (cl.keys_file) {
    // Needs the kind worked out above. "--keys k" alone turns kAuto into kHeadless, "--keys k
    // --backend headless" passes, and "--keys k --backend window" ends with status 2.
    if (cl.backend != BackendKind::kAuto && cl.backend != BackendKind::kHeadless) {
      std::fprintf(stderr, "zjmail: --keys goes with the headless backend only\n");
      return {std::nullopt, 2};
    }
    cl.backend = BackendKind::kHeadless;
  }
  return {cl, 0};
}

void resolve_user_paths(CommandLine& cl) {
  const auto resolve = [](std::optional<std::string>& path) {
    // absolute() only joins the name to the current directory, so the file need not exist yet: in
    // /home/ann, "run.keys" becomes "/home/ann/run.keys". An option that was not given, or was
    // given empty, stays as it is.
    if (path && !path->empty()) path = std::filesystem::absolute(*path).string();
  };
  // "-" is a standard stream, not a file of the starting folder.
  if (cl.keys_file != "-") resolve(cl.keys_file);
  // "-" is kept for the trace as well, and would otherwise become a file of that name in the
  // starting folder.
  if (cl.trace_file != "-") resolve(cl.trace_file);
  resolve(cl.snapshot_dir);
  // A plain string, not an optional, so the lambda above does not fit and the empty case is tested
  // here.
  std::string& out = cl.tool.export_request.out;
  if (out != "-" && !out.empty()) out = std::filesystem::absolute(out).string();
}

}  // namespace app
