/*
 * Reads the administrator's file into session rules, or gives a one-line reason why it cannot be
 * used. read_admin_file opens the file, checks its kind, owner and mode on the open descriptor,
 * and then passes the text to parse_admin_file, which takes the password from the first line and
 * settings from the rest. Failures travel in the error field, so a caller must find it empty
 * before using the rules.
 */
#include "service/admin_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "rules/account.h"

namespace service {
namespace {

constexpr std::size_t kMaxFileBytes = 4096;
// As long as the sign-in form can take.
constexpr std::size_t kMaxAdminPassword = sizeof(rules::Account::pass) - 1;

// Takes the first line off the front of `text` and returns it without its "\n" or "\r\n". The last
// line needs no line end; after it `text` is empty, which ends the caller's loop.
std::string_view next_line(std::string_view& text) {
  const auto end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Accepts digits with at most one K or M behind them: "8K" is 8 * 1024 = 8192. *bytes is written
// only on success.
bool parse_size(std::string_view value, std::uint64_t* bytes) {
  std::uint64_t unit = 1;
  if (value.ends_with('K')) unit = 1 << 10;
  if (value.ends_with('M')) unit = 1 << 20;
  if (unit != 1) value.remove_suffix(1);
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The end check refuses leftovers such as the G of "5G". Dividing the ceiling of 2^40 by the
  // unit, instead of multiplying n first, keeps the product from overflowing.
  if (ec != std::errc() || end != value.data() + value.size() || n == 0 ||
      n > (std::uint64_t{1} << 40) / unit)
    return false;
  *bytes = n * unit;
  return true;
}

}  // namespace

// The password is taken as it stands, inner and outer blanks included, and a first line beginning
// with "#" is a password too. The rules may be partly filled when error is set.
AdminFile parse_admin_file(std::string_view text) {
  AdminFile file;
  const std::string_view password = next_line(text);
  if (password.empty()) file.error = "holds no administrator password on its first line";
  if (password.size() > kMaxAdminPassword)
    file.error = "holds a password longer than 19 characters, which could never be typed";
  file.rules.admin_password = password;
  for (int number = 2; file.error.empty() && !text.empty(); ++number) {
    const std::string_view line = next_line(text);
    if (line.empty() || line.starts_with('#')) continue;
    constexpr std::string_view kLimit = "mailbox-limit=";
    if (!line.starts_with(kLimit) ||
        !parse_size(line.substr(kLimit.size()), &file.rules.mailbox_limit_bytes))
      file.error = "line " + std::to_string(number) + " is no setting: " + std::string(line);
  }
  return file;
}

AdminFile read_admin_file(const char* path, uid_t owner) {
  auto failed = [&](const std::string& why) {
    AdminFile file;
    file.error = "the administrator's file " + std::string(path) + " " + why;
    return file;
  };
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
  // FIFO that has no writer; the kind check below then refuses the FIFO.
  const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failed(std::string("cannot be read: ") + std::strerror(errno));
  struct stat st {};
  // The one byte beyond the limit gives away a file that is too long: 4096 bytes read are
  // accepted, 4097 are not.
  std::string text(kMaxFileBytes + 1, '\0');
  ssize_t got = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::read(fd, text.data(), text.size());
  ::close(fd);
  if (!S_ISREG(st.st_mode)) return failed("is not a regular file");
  if (st.st_uid != owner || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return failed("must belong to the folder service's user (" + std::to_string(owner) +
                  ") and be readable by it alone (mode 0600)");
  if (got < 0) return failed(std::string("cannot be read: ") + std::strerror(errno));
  if (static_cast<std::size_t>(got) > kMaxFileBytes) return failed("is too long");
  text.resize(static_cast<std::size_t>(got));
  AdminFile file = parse_admin_file(text);
  if (!file.error.empty()) return failed(file.error);
  return file;
}

}  // namespace service
