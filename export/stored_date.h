#pragma once
// The date of a record, from the 22 characters it keeps of its stamp ("Tue Mar 04 09:05:07 20":
// the weekday, month, day, time and the first two digits of the year), and that date as the
// mail formats write it.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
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
  std::string last_day_;  // weekday, month, day and century of the last text read
  int last_year_ = 0;     // its year, or 0 when none fits
};

// The local zone's offset from UTC, in seconds, at a local time. Worked out once a day where
// the offset is the same all day long, as it is on all but the days the clocks change.
class ZoneOffsets {
 public:
  long offset_seconds(const LocalTime& t);

 private:
  std::unordered_map<long, std::optional<long>> days_;  // nullopt: the offset changes that day
};

// "Tue, 04 Mar 2014 09:05:07 +0100".
void append_rfc5322_date(std::string& out, const LocalTime& t, long offset_seconds);
// "Tue Mar  4 09:05:07 2014", as the separator line of an mbox gives it.
void append_envelope_date(std::string& out, const LocalTime& t);

}  // namespace exporting
