/*
 * Declares the commands that run beside the screens and carries out two of them. The add_
 * functions bind options to a ToolCommand owned by the caller, and the callback of the command
 * given then records its kind, which main.cpp uses to choose what to run. The ToolCommand must
 * therefore outlive the parse. Export and check end in run_tool_command(), except a check of the
 * shared folder, which main() runs itself, as it does the folder service and the web server.
 */
#include "app/tool_commands.h"

#include <memory>

namespace app {
namespace {

const std::string kCommands = "Commands", kPassword = "Password";

// The options as typed, held until the callback turns them into the enums of the ExportRequest.
struct ExportFlags {
  bool sent = false;
  std::string format = "mbox";
  bool password_stdin = false;
  bool append = false;
  bool force = false;
};

void add_export(CLI::App& cli, ToolCommand& tool) {
  // The options keep references into this object and write to it during the parse, after
  // add_export() has returned. The callback's copy of the pointer keeps it alive until then; a
  // local variable would be gone.
  auto flags = std::make_shared<ExportFlags>();
  exporting::ExportRequest& request = tool.export_request;
  CLI::App* command = cli.add_subcommand(
      "export",
      "Write the inbox (or the sent mail) of ADDRESS as an mbox, to OUT or standard output, or "
      "as a Maildir folder OUT. Asks for the account's password; the administrator exports the "
      "mailboxes of admin with the administrator password. With --shared, from the shared "
      "folder through its service, which checks the password; OUT is written with the user's "
      "own rights. A failed export leaves OUT as it found it. Exit status 0, or 2 with a "
      "reason.");
  command->fallthrough();  // --data-dir and the like may follow the command's name
  command->group(kCommands);
  command->add_flag("--sent", flags->sent, "the sent mail rather than the inbox")
      ->group("What is written");
  command->add_option("--format", flags->format, "mbox (the default) or maildir")
      ->option_text("FORMAT")
      ->check(CLI::IsMember({"mbox", "maildir"}))
      ->group("What is written");
  command
      ->add_flag("--append", flags->append,
                 "add to an existing OUT the messages it does not hold yet (by Message-ID)")
      ->group("An existing OUT");
  command
      ->add_flag("--force", flags->force,
                 "replace an existing mbox OUT, once the new one is written whole")
      ->group("An existing OUT");
  command
      ->add_flag("--password-stdin", flags->password_stdin,
                 "read the password from the first line of standard input")
      ->group(kPassword);
  command->add_option("ADDRESS", request.address, "the account's address, or admin")->required();
  command->add_option("OUT", request.out,
                      "the mbox file (- or absent: standard output) or the "
                      "Maildir folder");
  // Runs once the command's options are parsed. tool and request are captured by reference, which
  // is sound because both name the caller's object and not a local of add_export().
  command->callback([&tool, &request, flags] {
    // Thrown before kind is set. CLI::ValidationError is a CLI::ParseError, so the conflict leaves
    // the parse as a badly formed option does.
    if (flags->append && flags->force)
      throw CLI::ValidationError("--append and --force exclude each other");
    tool.kind = ToolCommand::Kind::kExport;
    request.folder = flags->sent ? exporting::Folder::kSent : exporting::Folder::kInbox;
    // IsMember has let through only the two names, so whatever is not "maildir" is "mbox".
    request.format =
        flags->format == "maildir" ? exporting::Format::kMaildir : exporting::Format::kMbox;
    request.password = flags->password_stdin ? exporting::PasswordSource::kStandardInput
                                             : exporting::PasswordSource::kTerminal;
    // At most one of the two flags is set here, so their order does not matter; with neither, an
    // existing OUT is refused.
    request.existing = flags->append  ? exporting::Existing::kAppend
                       : flags->force ? exporting::Existing::kReplace
                                      : exporting::Existing::kRefuse;
  });
}

void add_check(CLI::App& cli, ToolCommand& tool) {
  CLI::App* command = cli.add_subcommand(
      "check",
      "Read every file of the folder and report, one line each, what is wrong with it. With "
      "--shared, the shared folder: by root as the folder service's user, or through the "
      "service with the administrator password. Exit status 0 when nothing is wrong, 1 when "
      "something is, 2 when the folder cannot be read or the password is wrong.");
  command->fallthrough();
  command->group(kCommands);
  // Written straight into the request, since it needs no conversion; the password flag below does,
  // and so waits in a shared bool for the callback.
  command
      ->add_flag("--repair", tool.check_request.repair,
                 "mend what loses nothing: cut torn tails, remove leftover temporary files, "
                 "set modes, finish an interrupted removal, move mailboxes of no account "
                 "into \"zjmail orphans\"; refused in a folder without zjmail.txt")
      ->group("Repair");
  auto password_stdin = std::make_shared<bool>(false);
  command
      ->add_flag("--password-stdin", *password_stdin,
                 "with --shared, not as root: read the administrator password from the "
                 "first line of standard input, not the terminal")
      ->group(kPassword);
  command->callback([&tool, password_stdin] {
    tool.kind = ToolCommand::Kind::kCheck;
    // Read only by main() for run_shared_check(); run_check() is given the request alone, so
    // --password-stdin has no effect on a check without --shared.
    tool.check_password = *password_stdin ? exporting::PasswordSource::kStandardInput
                                          : exporting::PasswordSource::kTerminal;
  });
}

void add_folder_service(CLI::App& cli, ToolCommand& tool) {
  CLI::App* command = cli.add_subcommand(
      "folder-service",
      "Run the shared folder's service in the foreground, where the system does not start it "
      "by its socket: started by root, it listens on its socket, then runs as the service's "
      "own user for good.");
  command->group(kCommands);
  // Only the kind is recorded: exec_folder_service() starts the service with its name as the sole
  // argument, so an option meant for it would have to be passed on there.
  command->callback([&tool] { tool.kind = ToolCommand::Kind::kFolderService; });
}

void add_serve(CLI::App& cli, ToolCommand& tool) {
  CLI::App* command = cli.add_subcommand(
      "serve",
      "Serve the program as a web page: every browser tab that opens the printed address gets "
      "a session of its own, a program on the folder given (--shared: the shared folder, "
      "through its service). Listens on the loopback address unless told otherwise; put it "
      "behind a reverse proxy with TLS to reach it from other computers. Ends on SIGTERM once "
      "every session's program has ended. Refuses to start with the default administrator "
      "password. Exit status 0, or 2 with a reason.");
  command->fallthrough();
  command->group(kCommands);
  // The values are judged later, in exec_web_server(), where the settings and --shared are known,
  // and the default administrator password is refused there too.
  web::add_serve_options(*command, tool.serve_options);
  command->callback([&tool] { tool.kind = ToolCommand::Kind::kServe; });
}

}  // namespace

void add_tool_commands(CLI::App& cli, ToolCommand& tool) {
  add_export(cli, tool);
  add_check(cli, tool);
  add_folder_service(cli, tool);
  add_serve(cli, tool);
  // None is allowed, and then no callback sets a kind and run() goes on to the screens. More than
  // one is not, since tool holds a single kind.
  cli.require_subcommand(0, 1);
}

// Expects kExport or kCheck and returns the exit status. The other kinds are handled before this
// call, in main() and run(); a new kind without a branch of its own here would be run as a check.
int run_tool_command(const ToolCommand& tool) {
  if (tool.kind == ToolCommand::Kind::kExport) return exporting::run_export(tool.export_request);
  return checking::run_check(tool.check_request);
}

}  // namespace app
