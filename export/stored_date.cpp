#include "export/stored_date.h"

#include <algorithm>

namespace exporting {
namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
int index_of(const char* const (&names)[N], std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

// A number of `width` digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t width) {
  int n = 0;
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDaysIn[month - 1];
}

// Sakamoto's rule: 0 for Sunday.
int weekday_of(int year, int month, int day) {
  constexpr int kShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kShift[month - 1] + day) % 7;
}

std::tm tm_of(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;  // the zone's own rule says whether summer time is in force
  return tm;
}

long offset_at(const LocalTime& t) {
  std::tm tm = tm_of(t);
  std::mktime(&tm);
  return tm.tm_gmtoff;
}

// `n` with at least `width` digits, zeros in front.
void append_digits(std::string& out, int n, int width) {
  char text[12];
  int at = sizeof text;
  do {
    text[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 || static_cast<int>(sizeof text) - at < width);
  out.append(text + at, sizeof text - static_cast<std::size_t>(at));
}

// "09:05:07"
void append_clock(std::string& out, const LocalTime& t) {
  append_digits(out, t.hour, 2);
  out += ':';
  append_digits(out, t.minute, 2);
  out += ':';
  append_digits(out, t.second, 2);
}

}  // namespace

LocalTime local_time_of(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

std::optional<LocalTime> read_stored_date(std::string_view text, const LocalTime& latest) {
  // "Www Mmm DD HH:MM:SS CC"
  if (text.size() != 22 || text[3] != ' ' || text[7] != ' ' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':' || text[19] != ' ')
    return std::nullopt;
  LocalTime t;
  t.weekday = index_of(kDays, text.substr(0, 3));
  t.month = index_of(kMonths, text.substr(4, 3)) + 1;
  t.day = digits(text, 8, 2);
  t.hour = digits(text, 11, 2);
  t.minute = digits(text, 14, 2);
  t.second = digits(text, 17, 2);
  const int century = digits(text, 20, 2);
  if (t.weekday < 0 || t.month < 1 || t.day < 1 || t.day > 31 || t.hour < 0 || t.hour > 23 ||
      t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60 || century < 0)
    return std::nullopt;
  const int last = std::min(century * 100 + 99, latest.year);
  for (int year = last; year >= century * 100; --year) {
    t.year = year;
    if (t.key() > latest.key() || t.day > days_in_month(year, t.month) ||
        weekday_of(year, t.month, t.day) != t.weekday)
      continue;
    return t;
  }
  return std::nullopt;
}

long ZoneOffsets::offset_seconds(const LocalTime& t) {
  const long day = (t.year * 13L + t.month) * 32 + t.day;
  auto found = days_.find(day);
  if (found == days_.end()) {
    LocalTime start = t, end = t;
    start.hour = start.minute = start.second = 0;
    end.hour = 23;
    end.minute = end.second = 59;
    const long first = offset_at(start);
    found = days_.emplace(day, first == offset_at(end) ? std::optional<long>(first) : std::nullopt)
                .first;
  }
  return found->second ? *found->second : offset_at(t);
}

// Formatted by hand: export writes two dates a message, and a formatted print costs more than
// the rest of the message's headers.
void append_rfc5322_date(std::string& out, const LocalTime& t, long offset_seconds) {
  const long minutes = (offset_seconds < 0 ? -offset_seconds : offset_seconds) / 60;
  out += kDays[t.weekday];
  out += ", ";
  append_digits(out, t.day, 2);
  out += ' ';
  out += kMonths[t.month - 1];
  out += ' ';
  append_digits(out, t.year, 4);
  out += ' ';
  append_clock(out, t);
  out += offset_seconds < 0 ? " -" : " +";
  append_digits(out, static_cast<int>(minutes / 60), 2);
  append_digits(out, static_cast<int>(minutes % 60), 2);
}

void append_envelope_date(std::string& out, const LocalTime& t) {
  out += kDays[t.weekday];
  out += ' ';
  out += kMonths[t.month - 1];
  out += ' ';
  if (t.day < 10) out += ' ';
  append_digits(out, t.day, t.day < 10 ? 1 : 2);
  out += ' ';
  append_clock(out, t);
  out += ' ';
  append_digits(out, t.year, 4);
}

}  // namespace exporting
