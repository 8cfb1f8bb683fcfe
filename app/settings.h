#pragma once
// The program's settings, read from the environment.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct Settings {
  std::string admin_password = "morel";                           // ZJMAIL_ADMIN_PASSWORD
  std::filesystem::path driver_dir = "/usr/share/hershey-fonts";  // ZJMAIL_DRIVER_DIR
  double delay_scale = 1.0;                                       // ZJMAIL_DELAY_SCALE
  std::optional<std::filesystem::path> data_dir;                  // ZJMAIL_DATA_DIR
  bool accelerated_renderer = false;  // ZJMAIL_RENDERER: software (default) or accelerated
  // How long a file operation waits for the folder's lock before "the folder is busy".
  std::chrono::milliseconds lock_wait = std::chrono::seconds(30);  // ZJMAIL_LOCK_WAIT
  // A test hook: the program kills itself at this point of its file work (files/crash_disk.h).
  std::optional<long> crash_point;  // ZJMAIL_CRASH_AT
  // A test hook: the local date and time mail and accounts are stamped with, for runs whose
  // pictures are compared with pinned ones (a browser's page among them).
  std::optional<std::tm> fixed_clock;  // ZJMAIL_CLOCK, "YYYY-MM-DD HH:MM:SS"
};

// The sign-in form takes at most 19 characters, so a longer password could never be typed.
inline constexpr std::size_t kMaxAdminPassword = 19;

struct SettingsResult {
  Settings settings;
  std::string error;  // a one-line reason when the environment holds an unusable value
};

SettingsResult settings_from_environment();

// The settings in force for this run (set once at start-up).
const Settings& settings();
void use_settings(Settings s);

}  // namespace app
