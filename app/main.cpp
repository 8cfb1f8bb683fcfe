// zjmail: start-up of the process, the choice of backend, and the exit status.

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/companion.h"
#include "app/data_dir.h"
#include "app/folder/shared_check.h"
#include "app/folder/start.h"
#include "app/globals.h"
#include "app/icon.h"
#include "app/key_file.h"
#include "app/settings.h"
#include "app/startup.h"
#include "base/clock.h"
#include "base/posix_file.h"
#include "files/crash_disk.h"
#include "folder/client.h"
#include "screen/device.h"
#include "screen/graphics.h"
#include "screen/headless_backend.h"
#include "screen/interrupt.h"
#include "screen/terminal/backend.h"
#include "screen/web/backend.h"
#include "screen/window/module.h"
#include "web/program.h"

namespace {

// Raised before any screen is shown: a bad command line, setting or display (status 2).
struct StartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string read_keys(const std::string& file) {
  app::KeyFile read = app::read_key_file(file, std::cin);
  if (!read.error.empty()) throw StartError(read.error);
  return std::move(read.keys);
}

// Fonts are sought in the driver folder, then in the current directory (the data folder).
std::vector<std::filesystem::path> font_dirs() { return {app::settings().driver_dir, "."}; }

// Whether the environment names a desktop a window could open on.
bool display_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

// The window's icon, drawn as the desktop's icons are (make_icons).
constexpr int kWindowIconSize = 64;

std::unique_ptr<screen::Backend> make_backend(const app::CommandLine& cl) {
  using app::BackendKind;
  if (cl.backend == BackendKind::kHeadless) {
    // Keys piped in are taken as they are wanted, so that they can come step by step.
    struct stat in {};
    if (cl.keys_file == "-" && ::fstat(0, &in) == 0 && S_ISFIFO(in.st_mode))
      return screen::HeadlessBackend::from_pipe(0);
    return std::make_unique<screen::HeadlessBackend>(cl.keys_file ? read_keys(*cl.keys_file)
                                                                  : std::string());
  }
  const double scale = app::settings().delay_scale;
  if (cl.backend == BackendKind::kWeb) {
    struct stat socket {};
    if (::fstat(screen::kWebSocketFd, &socket) != 0 || !S_ISSOCK(socket.st_mode))
      throw StartError("--backend=web runs a session of zjmail serve, which starts it");
    return screen::make_web_backend(screen::kWebSocketFd, scale);
  }
  if (cl.backend == BackendKind::kTerminal) {
    try {
      return screen::make_terminal_backend({scale});
    } catch (const std::runtime_error& e) {
      throw StartError(e.what());
    }
  }
  // Without the window's package a desktop user is told once why the terminal is used instead,
  // before it takes the screen; with no display named no window could have opened anyway.
  if (cl.backend == BackendKind::kAuto && !screen::window_module_installed() && display_named() &&
      ::isatty(0) && ::isatty(1))
    std::fprintf(stderr, "zjmail: the window needs the package %s; running in the terminal\n",
                 screen::kWindowPackage);
  try {
    return screen::load_window_backend({scale, app::banner_icon(kWindowIconSize, font_dirs()),
                                        app::settings().accelerated_renderer});
  } catch (const std::runtime_error& window) {
    if (cl.backend == BackendKind::kWindow) throw StartError(window.what());
    // No display: the terminal it was started from, when there is one.
    try {
      return screen::make_terminal_backend({scale});
    } catch (const std::runtime_error& terminal) {
      throw StartError(std::string(window.what()) + "; " + terminal.what());
    }
  }
}

screen::DeviceOptions device_options(const app::CommandLine& cl, screen::Trace& trace) {
  screen::DeviceOptions options;
  options.font_dirs = font_dirs();
  if (cl.trace_file) {
    const auto status = trace.open(*cl.trace_file);
    if (!status.ok()) throw StartError(status.message());
    options.trace = &trace;
  }
  if (cl.snapshot_dir) {
    // The pictures show mail: a folder made for them is its owner's alone, and so is each
    // picture (screen/png_image.cpp), also in a folder that was there before. Only the folder
    // named is made: a missing parent is more likely a slip than a wish for new folders.
    const std::string& dir = *cl.snapshot_dir;
    if (::mkdir(dir.c_str(), S_IRWXU) == 0) {
      ::chmod(dir.c_str(), S_IRWXU);  // whatever the umask took away
    } else {
      const int error = errno;
      if (error != EEXIST)
        throw StartError("cannot make the snapshot folder " + dir + ": " +
                         base::creation_reason(dir, error));
      if (!std::filesystem::is_directory(dir))
        throw StartError("cannot use the snapshot folder " + dir + ": it is not a folder");
    }
    options.snapshot_dir = dir;
  }
  // Without a display or snapshots no one sees a pixel: drawing keeps only what the trace and
  // the screens' state need, which is most of a scripted run's work spared.
  if (cl.backend == app::BackendKind::kHeadless && !options.snapshot_dir)
    options.pixels = screen::Pixels::kSkipped;
  return options;
}

// Changes into the data folder the command line or the environment names, if any.
void use_data_dir(const app::CommandLine& cl) {
  std::optional<std::filesystem::path> dir = app::settings().data_dir;
  if (cl.data_dir) dir = *cl.data_dir;
  if (cl.per_user) {
    dir = app::per_user_data_dir();
    if (!dir) throw StartError("no per-user folder: neither XDG_DATA_HOME nor a home is known");
    if (const auto made = app::make_private_dirs(*dir); !made.ok())
      throw StartError(made.message());
  }
  if (!dir) return;
  if (const auto entered = app::enter_data_dir(*dir); !entered.ok())
    throw StartError(entered.message());
}

int run(app::CommandLine cl) {
  auto loaded = app::settings_from_environment();
  if (!loaded.error.empty()) throw StartError(loaded.error);
  // What the user named means what it meant where the program was started.
  app::resolve_user_paths(cl);
  loaded.settings.driver_dir = std::filesystem::absolute(loaded.settings.driver_dir);
  app::use_settings(loaded.settings);
  if (!cl.shared) use_data_dir(cl);         // the service alone is in the shared folder
  std::unique_ptr<files::CrashDisk> crash;  // the test hook, only when asked for
  std::unique_ptr<files::DiskOverride> crash_in_force;
  if (const auto point = app::settings().crash_point) {
    crash = std::make_unique<files::CrashDisk>(files::disk(), *point);
    crash_in_force = std::make_unique<files::DiskOverride>(*crash);
  }
  std::optional<base::ClockOverride> fixed_clock;
  if (const auto now = app::settings().fixed_clock) fixed_clock.emplace([now] { return *now; });
  if (cl.tool.kind != app::ToolCommand::Kind::kNone) {
    screen::release_interrupts();  // the commands beside the screens end as signals end them
    return app::run_tool_command(cl.tool);
  }
  screen::Trace trace;
  const auto options = device_options(cl, trace);
  screen::install_interrupt_handlers();
  screen::release_interrupts();  // one that came meanwhile ends the program at its first wait
  auto backend = make_backend(cl);
  screen::Device device(*backend, options);
  screen::install(&device);
  int status;
  try {
    status = app::run_program();
  } catch (const screen::ExitRequest& exit) {
    if (!exit.reason.empty()) std::fprintf(stderr, "%s\n", exit.reason.c_str());
    status = exit.status;
  }
  screen::shown().finish(status);
  screen::install(nullptr);
  return status;
}

// `zjmail folder-service`: the service's own executable, which links no display library.
int exec_folder_service() {
  const std::string service = app::companion_path("zjmail-folder-service").string();
  char* const argv[] = {const_cast<char*>("zjmail-folder-service"), nullptr};
  screen::release_interrupts();  // a signal mask outlives exec
  ::execv(service.c_str(), argv);
  std::fprintf(stderr, "zjmail: cannot start the folder service %s: %s\n", service.c_str(),
               std::strerror(errno));
  return 2;
}

// `zjmail serve`: the options checked here, where the settings are known, then the server's own
// executable, which runs this program once a session.
int exec_web_server(const app::CommandLine& cl) {
  auto loaded = app::settings_from_environment();
  if (!loaded.error.empty()) throw StartError(loaded.error);
  // The shared folder's administrator password is the service's; any other folder's is ours.
  if (!cl.shared && loaded.settings.admin_password == app::Settings{}.admin_password)
    throw StartError(
        "serve: the administrator password is the default one, which anyone may know: set "
        "ZJMAIL_ADMIN_PASSWORD");
  web::ServeOptions options = cl.tool.serve_options;
  if (const std::string problem = web::serve_options_problem(options, cl.shared); !problem.empty())
    throw StartError("serve: " + problem);
  std::error_code ec;
  options.program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (ec) throw StartError("serve: cannot tell where this program is: " + ec.message());
  options.program_args = {"--backend=web"};
  if (cl.shared) options.program_args.push_back("--shared");
  if (cl.per_user) options.program_args.push_back("--per-user");
  if (cl.data_dir)
    options.program_args.push_back("--data-dir=" +
                                   std::filesystem::absolute(*cl.data_dir).string());
  const std::string server = app::companion_path("zjmail-web").string();
  std::vector<std::string> args = web::server_arguments(options);
  args.insert(args.begin(), "zjmail-web");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  screen::release_interrupts();  // a signal mask outlives exec
  ::execv(server.c_str(), argv.data());
  throw StartError("serve: cannot start the server " + server + ": " + std::strerror(errno));
}

// A session of zjmail serve tags its connection to the folder service with its client's address,
// so that the service counts its limits per address rather than for the server as one. A tag
// refused (the server's login is no front end of the service, or the address is past its
// limits) ends the session: untagged, it would escape the limits of its address.
std::string tag_web_client(const app::FolderStart& folder) {
  const char* client = std::getenv(web::kClientVariable);
  if (!folder.shared || !client || !*client) return "";
  const base::Status tagged = app::client_of(folder).tag(client);
  return tagged.ok() ? ""
                     : "the folder service refused the session of " + std::string(client) + ": " +
                           tagged.message();
}

// Started from the desktop: no terminal at either end and a display to show on, so that standard
// error reaches no one the user sees. Runs that asked for the terminal or no display are not.
bool started_from_desktop(const app::CommandLine& cl) {
  if (cl.backend == app::BackendKind::kTerminal || cl.backend == app::BackendKind::kHeadless ||
      cl.backend == app::BackendKind::kWeb)
    return false;
  return !::isatty(0) && !::isatty(2) && display_named();
}

// A failure before the screens: one line on standard error, and from the desktop a message box
// too (through the window module, so that the program links no display library).
int start_failed(const app::CommandLine& cl, const std::string& reason) {
  std::fprintf(stderr, "zjmail: %s\n", reason.c_str());
  if (started_from_desktop(cl))
    screen::show_error_in_window("ZJ Mail Server: cannot start", "zjmail: " + reason);
  return 2;
}

// Until main returns, at the latest, the termination signals wait (screen/interrupt.h).
struct HeldInterrupts {
  HeldInterrupts() { screen::hold_interrupts(); }
  ~HeldInterrupts() { screen::release_interrupts(); }
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
  const HeldInterrupts held;
  // Beyond a file-size limit a write then fails as on a full disk, with the screen's failure
  // text and the file kept whole, instead of killing the program halfway through a record; the
  // commands that write files inherit it.
  std::signal(SIGXFSZ, SIG_IGN);
  const auto parsed = app::parse_command_line(argc, argv);
  if (!parsed.command_line) return parsed.exit_status;
  const app::ToolCommand& tool = parsed.command_line->tool;
  if (tool.kind == app::ToolCommand::Kind::kFolderService) return exec_folder_service();
  if (tool.kind == app::ToolCommand::Kind::kServe) {
    try {
      return exec_web_server(*parsed.command_line);
    } catch (const StartError& e) {
      return start_failed(*parsed.command_line, e.what());
    }
  }
  if (parsed.command_line->shared && tool.kind == app::ToolCommand::Kind::kCheck) {
    screen::release_interrupts();
    return app::run_shared_check(tool.check_request, tool.check_password,
                                 {ZJMAIL_SHARED_DIR, ZJMAIL_SERVICE_USER, ZJMAIL_SERVICE_SOCKET});
  }
  // Before anything else starts: the connection to the shared folder's service.
  const auto folder = app::start_folder(parsed.command_line->shared, ZJMAIL_SERVICE_SOCKET);
  if (!folder.error.empty()) return start_failed(*parsed.command_line, folder.error);
  if (const std::string refused = tag_web_client(folder); !refused.empty())
    return start_failed(*parsed.command_line, refused);
  try {
    return run(*parsed.command_line);
  } catch (const StartError& e) {
    return start_failed(*parsed.command_line, e.what());
  }
}
