#pragma once
// The date of a record, from the 22 characters it keeps of its stamp ("Tue Mar 04 09:05:07 20":
// the weekday, month, day, time and the first two digits of the year), and that date as the
// mail formats write it.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace exporting {

struct LocalTime {
  int year = 0;
  int month = 1;  // 1-12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 for Sunday

  auto key() const {
    return ((((year * 13L + month) * 32 + day) * 24 + hour) * 60 + minute) * 61 + second;
  }
};

// The time as the local clock showed it.
LocalTime local_time_of(std::time_t t);

// The date the text stands for: of the years that begin with its two digits, the latest that
// is not after `latest` and in which that month and day fall on its weekday. nullopt when the
// text is no such stamp, or no year fits.
std::optional<LocalTime> read_stored_date(std::string_view text, const LocalTime& latest);

// The same for many texts against one `latest`: the year found for a day is kept for the next
// text of that day, as the messages of a mailbox mostly come several a day.
class DateReader {
 public:
  explicit DateReader(const LocalTime& latest) : latest_(latest) {}
  std::optional<LocalTime> read(std::string_view text);

 private:
  LocalTime latest_;
  char last_day_[12] = {};  // weekday, month, day and century of the last text read
  int last_year_ = 0;       // its year, or 0 when none fits
  int last_weekday_ = 0, last_month_ = 0, last_mday_ = 0;
};

// The local zone's offset from UTC, in seconds, at a local time. Worked out once a day where
// the offset is the same all day long, as it is on all but the days the clocks change. On
// those, a time that comes twice (the clocks went back) or never (they went forward) gets the
// offset from after the change: the answer depends on nothing but the time, so that every
// export of a record writes the same date.
class ZoneOffsets {
 public:
  long offset_seconds(const LocalTime& t);

 private:
  struct Day {
    long first;  // the offset as the day begins
    long last;   // and as it ends
  };
  Day day_of(const LocalTime& t, long day);

  std::unordered_map<long, Day> days_;
  // The day asked last, as most messages follow one of the same day.
  long last_key_ = -1;
  Day last_day_{};
};

// The instant a local time stands for, in seconds since 1970, given the zone's offset then.
std::int64_t seconds_of(const LocalTime& t, long offset_seconds);

// "Tue, 04 Mar 2014 09:05:07 +0100" at `at` (kRfc5322DateSize bytes); returns its end.
inline constexpr std::size_t kRfc5322DateSize = 31;
char* put_rfc5322_date(char* at, const LocalTime& t, long offset_seconds);
// "Tue Mar  4 09:05:07 2014", as the separator line of an mbox gives it (kEnvelopeDateSize).
inline constexpr std::size_t kEnvelopeDateSize = 24;
char* put_envelope_date(char* at, const LocalTime& t);

}  // namespace exporting
