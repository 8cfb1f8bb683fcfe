#include "app/settings.h"

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "files/dir_lock.h"
#include "folder/local_folder.h"

namespace app {
namespace {

Settings g_settings;

// An empty password would let anyone in as the administrator by pressing Enter; a control
// character (a line end caught from a file, say) is surely not what was meant.
std::string admin_password_problem(const std::string& password) {
  if (password.empty()) return "ZJMAIL_ADMIN_PASSWORD is set but empty";
  if (password.size() > kMaxAdminPassword)
    return "ZJMAIL_ADMIN_PASSWORD is longer than 19 characters and could never be typed";
  for (const char c : password) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return "ZJMAIL_ADMIN_PASSWORD holds a control character";
  }
  return "";
}

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// A wait as "30s", "500ms" or "2min": a whole number and its unit.
bool parse_wait(std::string_view text, std::chrono::milliseconds* wait) {
  std::size_t digits = 0;
  while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits == 0) return false;
  const long long number = std::stoll(std::string(text.substr(0, digits)));
  const std::string_view unit = text.substr(digits);
  long long scale = 0;
  if (unit == "ms") scale = 1;
  if (unit == "s") scale = 1000;
  if (unit == "min") scale = 60'000;
  if (scale == 0 || number == 0) return false;
  *wait = std::chrono::milliseconds(number * scale);
  return true;
}

// "YYYY-MM-DD HH:MM:SS" as a calendar time with its weekday and day of the year, the same in
// every time zone; nothing when it is not one.
std::optional<std::tm> parse_clock(const char* text) {
  std::tm t{};
  const char* end = ::strptime(text, "%Y-%m-%d %H:%M:%S", &t);
  if (end == nullptr || *end != '\0') return std::nullopt;
  std::tm normal = t;  // timegm() carries a day past the month's end into the next
  const std::time_t seconds = ::timegm(&normal);
  if (!::gmtime_r(&seconds, &normal) || normal.tm_mday != t.tm_mday) return std::nullopt;
  return normal;
}

}  // namespace

SettingsResult settings_from_environment() {
  SettingsResult result;
  Settings& s = result.settings;
  if (const char* v = std::getenv("ZJMAIL_ADMIN_PASSWORD")) {
    s.admin_password = v;
    result.error = admin_password_problem(s.admin_password);
  }
  if (const char* v = env("ZJMAIL_DRIVER_DIR")) s.driver_dir = v;
  if (const char* v = env("ZJMAIL_DATA_DIR")) s.data_dir = v;
  if (const char* v = env("ZJMAIL_DELAY_SCALE")) {
    char* end = nullptr;
    const double scale = std::strtod(v, &end);
    if (*end != '\0' || !std::isfinite(scale) || !(scale >= 0))
      result.error = std::string("ZJMAIL_DELAY_SCALE is not a finite number of 0 or more: ") + v;
    else
      s.delay_scale = scale;
  }
  if (const char* v = env("ZJMAIL_RENDERER")) {
    const std::string_view renderer = v;
    if (renderer == "accelerated" || renderer == "software")
      s.accelerated_renderer = renderer == "accelerated";
    else
      result.error = std::string("ZJMAIL_RENDERER is neither software nor accelerated: ") + v;
  }
  if (const char* v = env("ZJMAIL_LOCK_WAIT")) {
    if (!parse_wait(v, &s.lock_wait))
      result.error = std::string("ZJMAIL_LOCK_WAIT is not a wait such as 30s, 500ms or 2min: ") + v;
  }
  if (const char* v = env("ZJMAIL_CRASH_AT")) {
    char* end = nullptr;
    const long point = std::strtol(v, &end, 10);
    if (*end != '\0' || point < 1)
      result.error = std::string("ZJMAIL_CRASH_AT is not a whole number of 1 or more: ") + v;
    else
      s.crash_point = point;
  }
  if (const char* v = env("ZJMAIL_CLOCK")) {
    s.fixed_clock = parse_clock(v);
    if (!s.fixed_clock)
      result.error = std::string("ZJMAIL_CLOCK is not a date and time YYYY-MM-DD HH:MM:SS: ") + v;
  }
  return result;
}

const Settings& settings() { return g_settings; }
// The in-process folder signs the administrator in with the password in force, for the screens
// and the commands beside them alike.
void use_settings(Settings s) {
  g_settings = std::move(s);
  folder::local().set_admin_password(g_settings.admin_password);
  files::set_lock_patience(g_settings.lock_wait);
}

}  // namespace app
