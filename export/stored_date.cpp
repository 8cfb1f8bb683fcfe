/*
 * Turns a stored stamp into a full local date, finds the local zone's offset for it, and writes
 * both out as text. A stamp goes through DateReader::read, which searches for the missing year;
 * the LocalTime it gives goes to ZoneOffsets for the offset, and the two together to seconds_of or
 * put_rfc5322_date. DateReader and ZoneOffsets change their remembered day on use and take no
 * lock, so one object must not serve two threads at once. Offsets come from the C library's
 * current zone and are kept, so the zone must stay the same while a ZoneOffsets lives.
 */
#include "export/stored_date.h"

#include <algorithm>
#include <cstring>

#include "rules/date_text.h"

namespace exporting {
namespace {

using rules::kDayNames;
using rules::kMonthNames;

template <std::size_t N>
int index_of(const char* const (&names)[N], std::string_view name) {
  // The match is exact, case included, so "Mrz" gives -1.
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

// A number of `width` digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t width) {
  int n = 0;
  // The caller has checked that the text reaches this far. A blank or a sign is no digit, so " 4"
  // gives -1.
  for (std::size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    n = n * 10 + (text[i] - '0');
  }
  return n;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must already be 1-12, as it indexes the table unchecked.
int days_in_month(int year, int month) {
  constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap(year) ? 29 : kDaysIn[month - 1];
}

// Sakamoto's rule: 0 for Sunday.
int weekday_of(int year, int month, int day) {
  constexpr int kShift[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count with the year before, so that a leap day comes at the end of the
  // counted year. For 4 March 2014: 2014 + 503 - 20 + 5 + 2 + 4 = 2508, and 2508 % 7 = 2, a
  // Tuesday.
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
  // Called for what it fills in: tm_gmtoff, the offset in force at that local time.
  std::mktime(&tm);
  return tm.tm_gmtoff;
}

// Two digits of `n` (0-99) at `at`.
char* put2(char* at, int n) {
  at[0] = static_cast<char>('0' + n / 10);
  at[1] = static_cast<char>('0' + n % 10);
  return at + 2;
}

char* put3(char* at, const char* name) {
  std::memcpy(at, name, 3);
  return at + 3;
}

// "09:05:07"
char* put_clock(char* at, const LocalTime& t) {
  at = put2(at, t.hour);
  *at++ = ':';
  at = put2(at, t.minute);
  *at++ = ':';
  return put2(at, t.second);
}

char* put_year(char* at, int year) { return put2(put2(at, year / 100 % 100), year % 100); }

}  // namespace

LocalTime local_time_of(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
          tm.tm_min,         tm.tm_sec,     tm.tm_wday};
}

std::optional<LocalTime> read_stored_date(std::string_view text, const LocalTime& latest) {
  return DateReader(latest).read(text);
}

std::optional<LocalTime> DateReader::read(std::string_view text) {
  // "Www Mmm DD HH:MM:SS CC"
  if (text.size() != 22 || text[3] != ' ' || text[7] != ' ' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':' || text[19] != ' ')
    return std::nullopt;
  LocalTime t;
  t.hour = digits(text, 11, 2);
  t.minute = digits(text, 14, 2);
  t.second = digits(text, 17, 2);
  // Second 60 is let through for a leap second, which is why key() counts 61 seconds to a minute.
  // A field that is no number is -1 and fails here too.
  if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
    return std::nullopt;
  // Only a text of the file's own last day can depend on its time of day.
  char day[sizeof last_day_];
  // "Tue Mar 04" and the century "20" make up the 12 bytes compared; the time between them is left
  // out.
  std::memcpy(day, text.data(), 10);
  std::memcpy(day + 10, text.data() + 20, 2);
  if (std::memcmp(day, last_day_, sizeof day) != 0 || last_year_ == 0 ||
      last_year_ == latest_.year) {
    std::memcpy(last_day_, day, sizeof day);
    // Zero means no year found, for the loop below as for the next call: a text refused before the
    // search leaves it so, and the next text of that day is worked out afresh.
    last_year_ = 0;
    t.weekday = index_of(kDayNames, text.substr(0, 3));
    t.month = index_of(kMonthNames, text.substr(4, 3)) + 1;
    t.day = digits(text, 8, 2);
    const int century = digits(text, 20, 2);
    if (t.weekday < 0 || t.month < 1 || t.day < 1 || t.day > 31 || century < 0) return std::nullopt;
    // Century 20 with a latest year of 2025 starts at 2025, not 2099. Century 21 would also start
    // at 2025, below 2100, so the loop does not run and no year fits.
    const int last = std::min(century * 100 + 99, latest_.year);
    for (int year = last; year >= century * 100 && last_year_ == 0; --year) {
      t.year = year;
      // The time is already in t, so the comparison with the latest date goes down to the second.
      // The month's length is checked for each year, as 29 February exists only in some, and
      // before the weekday, which would be worked out for 30 February as well.
      if (t.key() <= latest_.key() && t.day <= days_in_month(year, t.month) &&
          weekday_of(year, t.month, t.day) == t.weekday)
        last_year_ = year;
    }
    last_weekday_ = t.weekday;
    last_month_ = t.month;
    last_mday_ = t.day;
  }
  if (last_year_ == 0) return std::nullopt;
  // When the remembered day is used again, t holds only the time, so the date comes from the
  // fields.
  t.year = last_year_;
  t.weekday = last_weekday_;
  t.month = last_month_;
  t.day = last_mday_;
  return t;
}

long ZoneOffsets::offset_seconds(const LocalTime& t) {
  // Months times 32 plus the day gives each date its own number: 4 March 2014 is (26182 + 3) * 32
  // + 4 = 837924. It cannot be -1, the mark for no day asked yet, for a year from 0 on.
  const long key = (t.year * 13L + t.month) * 32 + t.day;
  if (key != last_key_) {
    last_key_ = key;
    last_day_ = day_of(t, key);
  }
  if (last_day_.first == last_day_.last) return last_day_.first;
  // Of the two offsets, the one under which the local clock shows this time.
  std::tm wall = tm_of(t);
  // Reads the wall clock as if it were UTC; taking an offset away then gives the instant that
  // offset would mean.
  const std::time_t as_utc = timegm(&wall);
  // The later offset is tried first, so it wins when both fit. In Berlin on 26 October 2014, 02:30
  // less 3600 is 01:30 UTC, when 3600 is in force. For 01:00 that gives 00:00 UTC, still at 7200,
  // so the first offset is taken.
  for (const long offset : {last_day_.last, last_day_.first}) {
    const std::time_t instant = as_utc - offset;
    std::tm local{};
    localtime_r(&instant, &local);
    if (local.tm_gmtoff == offset) return offset;
  }
  // Neither offset fits a skipped time: 02:30 on 30 March 2014 gives 00:30 UTC, before the change,
  // and 01:30 UTC, after it.
  return last_day_.last;
}

ZoneOffsets::Day ZoneOffsets::day_of(const LocalTime& t, long key) {
  auto found = days_.find(key);
  if (found == days_.end()) {
    // The day's two ends stand for the whole day, whatever time of it was asked first.
    LocalTime start = t, end = t;
    start.hour = start.minute = start.second = 0;
    end.hour = 23;
    end.minute = end.second = 59;
    found = days_.emplace(key, Day{offset_at(start), offset_at(end)}).first;
  }
  return found->second;
}

std::int64_t seconds_of(const LocalTime& t, long offset_seconds) {
  std::tm wall = tm_of(t);
  return static_cast<std::int64_t>(timegm(&wall)) - offset_seconds;
}

// Formatted by hand into one buffer: export writes two dates a message, and a formatted print
// costs more than the rest of the message's headers.
char* put_rfc5322_date(char* text, const LocalTime& t, long offset_seconds) {
  // The sign is taken off first so that the divisions give plain digits: -12600 is 210 minutes,
  // written "-0330". Seconds beyond a whole minute are dropped.
  const long minutes = (offset_seconds < 0 ? -offset_seconds : offset_seconds) / 60;
  // The weekday is taken from t as it stands, not worked out from the date.
  char* at = put3(text, kDayNames[t.weekday]);
  *at++ = ',';
  *at++ = ' ';
  at = put2(at, t.day);
  *at++ = ' ';
  at = put3(at, kMonthNames[t.month - 1]);
  *at++ = ' ';
  at = put_year(at, t.year);
  *at++ = ' ';
  at = put_clock(at, t);
  *at++ = ' ';
  *at++ = offset_seconds < 0 ? '-' : '+';
  at = put2(at, static_cast<int>(minutes / 60 % 100));
  at = put2(at, static_cast<int>(minutes % 60));
  // No NUL is written; the text ends at the returned pointer.
  return at;
}

char* put_envelope_date(char* text, const LocalTime& t) {
  char* at = put3(text, kDayNames[t.weekday]);
  *at++ = ' ';
  at = put3(at, kMonthNames[t.month - 1]);
  *at++ = ' ';
  at = put2(at, t.day);
  // put2 wrote "04"; its zero becomes the blank, so the width stays the same.
  if (t.day < 10) at[-2] = ' ';
  *at++ = ' ';
  at = put_clock(at, t);
  *at++ = ' ';
  at = put_year(at, t.year);
  return at;
}

}  // namespace exporting
