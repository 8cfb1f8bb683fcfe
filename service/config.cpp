/*
 * Reads the service's settings from a text of "key = value" lines into a Config. read_config loads
 * the file and hands its text to parse_config, which looks each key up in the table that
 * settings() builds and lets that entry check and store the value. The entries come from count,
 * size and time, which bind a Config field to its smallest value and to the words an error uses.
 * Parsing works on a copy, so a refused text leaves the caller's Config as it was.
 */
#include "service/config.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <set>

#include "base/posix_file.h"

namespace service {
namespace {

constexpr std::uint64_t kMaxNumber = 1ull << 40;  // far past any sane setting, far from overflow

// Strips blanks, tabs and carriage returns from both ends, so files with "\r\n" line ends read the
// same.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// The leading digits of `s` as a number, the rest in *unit; false when there are none or too
// many.
bool split_number(std::string_view s, std::uint64_t* number, std::string_view* unit) {
  const auto end = std::find_if(s.begin(), s.end(), [](char c) { return c < '0' || c > '9'; });
  const auto digits = static_cast<std::size_t>(end - s.begin());
  // 2^40 has 13 digits, so a longer run is refused by its length, leading zeros included. Up to 13
  // digits always fit in 64 bits, so from_chars below cannot fail. *number may be written even
  // when the answer is false.
  if (digits == 0 || digits > 13) return false;
  std::from_chars(s.data(), s.data() + digits, *number);
  *unit = trim(s.substr(digits));
  return *number <= kMaxNumber;
}

struct Unit {
  std::string_view name;
  // What one of this unit is worth in the base the caller wants: bytes for sizes, milliseconds for
  // times.
  std::uint64_t scale;
};

// `s` as a number followed by one of `units` (or by none, when `bare` is given).
bool scaled(std::string_view s, std::initializer_list<Unit> units, const Unit* bare,
            std::uint64_t* value) {
  std::uint64_t number = 0;
  std::string_view unit;
  if (!split_number(s, &number, &unit)) return false;
  // Without `bare` a number alone keeps an empty unit, which matches no time unit: "500" is no
  // time, "500ms" is.
  if (unit.empty() && bare != nullptr) unit = bare->name;
  for (const Unit& u : units) {
    // Names must match exactly, capitals included: "512KiB" gives 512 * 1024 = 524288, while
    // "512kib" is refused.
    if (u.name == unit) {
      *value = number * u.scale;
      return true;
    }
  }
  return false;
}

// The empty name lets a number without a unit match in the table as plain bytes.
constexpr Unit kBytes{"", 1};

bool parse_size(std::string_view s, std::uint64_t* value) {
  return scaled(s, {kBytes, {"KiB", 1ull << 10}, {"MiB", 1ull << 20}, {"GiB", 1ull << 30}},
                &kBytes, value);
}

// A unit is required, even for zero: "2min" gives 2 * 60000 = 120000 ms, and "0" is refused where
// "0s" is accepted.
bool parse_time(std::string_view s, Milliseconds* value) {
  std::uint64_t ms = 0;
  if (!scaled(s, {{"ms", 1}, {"s", 1000}, {"min", 60'000}, {"h", 3'600'000}}, nullptr, &ms))
    return false;
  *value = Milliseconds(static_cast<Milliseconds::rep>(ms));
  return true;
}

// A login name as the system's tools make them: small letters, digits, '_', '-', '.'.
bool is_login_name(std::string_view name) {
  return !name.empty() && name.size() <= 32 && name[0] != '-' &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                  c == '.';
         });
}

// An empty value gives an empty list. Blanks around a name are dropped, but an empty name before a
// comma, as in "a,,b", refuses the whole value. *names is replaced only once each name has passed,
// so the list given takes the place of the earlier one and is not added to it.
bool parse_names(std::string_view s, std::vector<std::string>* names) {
  std::vector<std::string> parsed;
  while (!s.empty()) {
    const auto comma = s.find(',');
    const std::string_view name = trim(s.substr(0, comma));
    if (!is_login_name(name)) return false;
    parsed.emplace_back(name);
    s = comma == std::string_view::npos ? std::string_view{} : s.substr(comma + 1);
  }
  *names = std::move(parsed);
  return true;
}

// Each setting: its key, what its value must be (for the error), and how it is set.
struct Setting {
  // Views of string literals, which last as long as the program, so copies of a Setting and the
  // keys noted in parse_config stay valid.
  std::string_view key;
  std::string_view expected;
  // Returns false, with the Config unchanged, when the value does not fit.
  std::function<bool(std::string_view, Config*)> set;
};

// `least` must be 0 or 1: the error text knows only these two, and a negative one would turn into
// a huge number in the unsigned comparison. The lambda captures by value because it outlives this
// call.
Setting count(std::string_view key, int Config::*field, int least) {
  return {key, least > 0 ? "a whole number, at least 1" : "a whole number",
          [=](std::string_view s, Config* c) {
            std::uint64_t n = 0;
            std::string_view unit;
            // A unit left over means the value is no plain number, as in "5s". The upper bound
            // keeps the cast to int within range.
            if (!split_number(s, &n, &unit) || !unit.empty() || n < std::uint64_t(least) ||
                n > 1'000'000'000)
              return false;
            c->*field = static_cast<int>(n);
            return true;
          }};
}

// The caller words `expected` itself, because the text has to name the same minimum as `least`.
Setting size(std::string_view key, std::uint64_t Config::*field, std::uint64_t least,
             std::string_view expected) {
  return {key, expected, [=](std::string_view s, Config* c) {
            std::uint64_t n = 0;
            if (!parse_size(s, &n) || n < least) return false;
            c->*field = n;
            return true;
          }};
}

// With a `least` of 1 ms, "0s" is refused and "1ms" is the shortest time accepted.
Setting time(std::string_view key, Milliseconds Config::*field, Milliseconds least) {
  return {key, least.count() > 0 ? "a time above 0 (as 500ms, 10s, 2min or 1h)"
                                 : "a time (as 500ms, 10s, 2min or 1h)",
          [=](std::string_view s, Config* c) {
            Milliseconds t{};
            if (!parse_time(s, &t) || t < least) return false;
            c->*field = t;
            return true;
          }};
}

// Built on the first call and kept from then on. A new Config field can be set from the file only
// once it has an entry here, with a key no other entry uses, since the search stops at the first
// match.
const std::vector<Setting>& settings() {
  constexpr Milliseconds kNone(0), kSome(1);
  static const std::vector<Setting> all = {
      time("signin_wait", &Config::signin_wait, kNone),
      time("signin_wait_max", &Config::signin_wait_max, kNone),
      count("account_failures", &Config::account_failures, 0),
      time("account_wait", &Config::account_wait, kNone),
      count("login_failures", &Config::login_failures, 0),
      count("registrations", &Config::registrations, 0),
      size("sent_bytes", &Config::sent_bytes, 0, "a size (as 4096, 512KiB or 1MiB)"),
      count("connections", &Config::connections, 1),
      count("connections_all", &Config::connections_all, 1),
      size("frame_max", &Config::frame_max, 1024, "a size of at least 1KiB"),
      time("frame_time", &Config::frame_time, kSome),
      time("send_time", &Config::send_time, kSome),
      size("send_buffer", &Config::send_buffer, 4096, "a size of at least 4KiB"),
      size("disk_reserve", &Config::disk_reserve, 0, "a size (as 4096, 512KiB or 64MiB)"),
      size("mailbox_limit", &Config::mailbox_limit, 1024, "a size of at least 1KiB"),
      time("lock_patience", &Config::lock_patience, kSome),
      {"front_ends", "login names separated by commas",
       [](std::string_view s, Config* c) { return parse_names(s, &c->front_ends); }},
  };
  return all;
}

Status line_error(std::string_view origin, int line, const std::string& what) {
  return Status::error(std::string(origin) + " line " + std::to_string(line) + ": " + what);
}

}  // namespace

bool Config::is_front_end(std::string_view login) const {
  return std::find(front_ends.begin(), front_ends.end(), login) != front_ends.end();
}

Status parse_config(std::string_view text, std::string_view origin, Config* config) {
  // Starting from the caller's values lets settings the text leaves out keep them.
  Config parsed = *config;
  std::set<std::string_view> seen;
  int number = 0;
  while (!text.empty()) {
    ++number;
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // A "#" begins a comment anywhere in the line, so no value can contain one.
    line = trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    // Only the first "=" divides the line; a later one belongs to the value.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return line_error(origin, number, "expected key = value");
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value = trim(line.substr(equals + 1));
    const auto& all = settings();
    const auto setting =
        std::find_if(all.begin(), all.end(), [&](const Setting& s) { return s.key == key; });
    if (setting == all.end())
      return line_error(origin, number, "unknown setting \"" + std::string(key) + "\"");
    // insert reports false for a key already noted, so a repeated setting is an error and does not
    // quietly override the first.
    if (!seen.insert(setting->key).second)
      return line_error(origin, number, std::string(key) + " is set twice");
    if (!setting->set(value, &parsed)) {
      return line_error(origin, number,
                        std::string(key) + " must be " + std::string(setting->expected) +
                            ", not \"" + std::string(value) + "\"");
    }
  }
  // Compared only after the last line, because the two settings may come in either order. When the
  // text sets just one of them, it is held against the value the other already had: raising
  // signin_wait above the current maximum fails unless signin_wait_max is raised too.
  if (parsed.signin_wait_max < parsed.signin_wait)
    return Status::error(std::string(origin) + ": signin_wait_max is below signin_wait");
  *config = std::move(parsed);
  return Status::success();
}

// A file that does not exist is no error: *config keeps the values it came with. Other failures to
// open or read are reported with the path.
Status read_config(const std::string& path, Config* config) {
  int fd = -1;
  const Status opened = base::open_regular(path, O_RDONLY, 0, base::Links::kAny, &fd);
  if (opened.is_not_found()) return Status::success();
  if (!opened.ok()) return Status::error("could not read " + path + ": " + opened.message());
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = base::retry([&] { return ::read(fd, buffer, sizeof buffer); });
    if (got <= 0) {
      // Saved at once, because close may change errno before the message is made.
      const int error = errno;
      ::close(fd);
      if (got < 0) return Status::error("could not read " + path + ": " + base::plain_reason(error));
      break;
    }
    text.append(buffer, static_cast<std::size_t>(got));
    // Checked after each piece, so reading stops soon after 1 MiB however long the file is.
    if (text.size() > (1u << 20)) {
      ::close(fd);
      return Status::error(path + " is too long for a settings file");
    }
  }
  return parse_config(text, path, config);
}

}  // namespace service
