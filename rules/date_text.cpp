/*
 * Formats a broken-down time as text, guarding the name tables against indexes outside them.
 */
#include "rules/date_text.h"

#include <cstddef>
#include <cstdio>

namespace rules {
namespace {

template <std::size_t N>
const char* name_at(const char* const (&names)[N], int index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "???";
}

}  // namespace

std::string date_stamp(const std::tm& t) {
  char stamp[96];
  // Months count from 0 and years from 1900: tm_mon 2 and tm_year 114 print "Mar" and "2014".
  std::snprintf(stamp, sizeof stamp, "%s %s %02d %02d:%02d:%02d %4d\n",
                name_at(kDayNames, t.tm_wday), name_at(kMonthNames, t.tm_mon), t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec, t.tm_year + 1900);
  return stamp;
}

}  // namespace rules
