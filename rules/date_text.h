#pragma once
// The date stamp of a message: the classic local-time text, e.g. "Tue Mar 04 09:05:07 2014\n",
// of which a record keeps the first 22 characters (the year's first two digits).

#include <ctime>
#include <string>

namespace rules {

inline constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The whole stamp, 25 characters and the line end for any year of four digits; a day or
// month outside its range is named "???".
std::string date_stamp(const std::tm& t);

}  // namespace rules
