#include "export/stored_date.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace exporting {
namespace {

LocalTime at(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
  return {year, month, day, hour, minute, second, 0};
}

TEST(StoredDate, TheYearIsTheLatestThatFitsTheWeekdayAndIsNotAfterTheFile) {
  struct Case {
    const char* text;
    LocalTime file_changed;
    int year;  // 0: no date
  } cases[] = {
      {"Tue Mar 04 09:05:07 20", at(2025, 1, 1), 2014},
      {"Tue Mar 04 09:05:07 20", at(2025, 6, 1), 2025},
      // The file changed the same day, before the stamp's time: not this year, the one before.
      {"Tue Mar 04 09:05:07 20", at(2025, 3, 4, 9, 5, 6), 2014},
      {"Tue Mar 04 09:05:07 20", at(2025, 3, 4, 9, 5, 7), 2025},
      {"Thu Feb 29 10:00:00 20", at(2030, 1, 1), 2024},
      {"Fri Dec 31 23:59:59 19", at(2025, 1, 1), 1999},
      // No year of the century puts that day on that weekday before the file changed.
      {"Mon Mar 04 09:05:07 20", at(2001, 1, 1), 0},
      {"Sun Feb 30 09:05:07 20", at(2025, 1, 1), 0},
      {"Tue Mar 04 09:05:07 21", at(2025, 1, 1), 0},
      {"Tue Mar 04 24:05:07 20", at(2025, 1, 1), 0},
      {"Tue Mrz 04 09:05:07 20", at(2025, 1, 1), 0},
      {"Tue Mar  4 09:05:07 20", at(2025, 1, 1), 0},
      {"Tue Mar 04 09:05:07 2", at(2025, 1, 1), 0},
      {"", at(2025, 1, 1), 0},
  };
  for (const Case& c : cases) {
    const auto date = read_stored_date(c.text, c.file_changed);
    EXPECT_EQ(date ? date->year : 0, c.year) << c.text;
  }
}

class ZoneTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_.empty())
      unsetenv("TZ");
    else
      setenv("TZ", saved_.c_str(), 1);
    tzset();
  }
  std::string saved_;
};

TEST_F(ZoneTest, TheDateCarriesTheZoneOffsetOfThatDayAndHour) {
  ZoneOffsets zones;
  struct Case {
    LocalTime t;
    const char* text;
  } cases[] = {
      {{2014, 3, 4, 9, 5, 7, 2}, "Tue, 04 Mar 2014 09:05:07 +0100"},
      {{2014, 7, 4, 9, 5, 7, 5}, "Fri, 04 Jul 2014 09:05:07 +0200"},
      // The day the clocks went forward, before and after 02:00, asked in both orders.
      {{2014, 3, 30, 3, 30, 0, 0}, "Sun, 30 Mar 2014 03:30:00 +0200"},
      {{2014, 3, 30, 1, 59, 59, 0}, "Sun, 30 Mar 2014 01:59:59 +0100"},
      {{2014, 3, 30, 4, 0, 0, 0}, "Sun, 30 Mar 2014 04:00:00 +0200"},
      {{2014, 3, 4, 23, 0, 0, 2}, "Tue, 04 Mar 2014 23:00:00 +0100"},
  };
  for (const Case& c : cases) {
    char out[kRfc5322DateSize];
    EXPECT_EQ(std::string(out, put_rfc5322_date(out, c.t, zones.offset_seconds(c.t))), c.text);
  }
}

// A time the clocks show twice, or skip, gets the offset from after the change, whatever was
// asked before it.
TEST_F(ZoneTest, ATimeTheChangeRepeatsOrSkipsGetsTheOffsetFromAfter) {
  const LocalTime twice{2014, 10, 26, 2, 30, 0, 0}, never{2014, 3, 30, 2, 30, 0, 0};
  const LocalTime before_that[] = {{2014, 10, 26, 1, 0, 0, 0},
                                   {2014, 10, 26, 4, 0, 0, 0},
                                   {2014, 7, 1, 12, 0, 0, 2},
                                   {2014, 1, 1, 12, 0, 0, 3}};
  for (const LocalTime& first : before_that) {
    ZoneOffsets zones;
    zones.offset_seconds(first);
    EXPECT_EQ(zones.offset_seconds(twice), 3600);
    EXPECT_EQ(zones.offset_seconds(never), 2 * 3600);
    EXPECT_EQ(zones.offset_seconds(twice), 3600);
  }
}

TEST(StoredDate, TheEnvelopeDatePadsTheDayWithABlank) {
  char out[kEnvelopeDateSize];
  EXPECT_EQ(std::string(out, put_envelope_date(out, {2014, 3, 4, 9, 5, 7, 2})),
            "Tue Mar  4 09:05:07 2014");
  EXPECT_EQ(std::string(out, put_envelope_date(out, {2014, 3, 14, 9, 5, 7, 5})),
            "Fri Mar 14 09:05:07 2014");
}

}  // namespace
}  // namespace exporting
