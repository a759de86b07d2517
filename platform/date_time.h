#pragma once

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A date or time part is out of its range (month 13, 31 April, hour 24, ...).
class DateError : public std::runtime_error {
public:
    explicit DateError(const std::string& message) : std::runtime_error(message) {}
};

// Day counts are days since 1899-12-30 00:00 local time; the fraction is the time of day.
// Before that day the whole part (toward zero) is the day and the magnitude of the
// fraction the time: 1899-12-29 06:00 is -1.25, not -0.75.
struct DateTimeParts {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Years 1..9999. Throws DateError for invalid parts.
double EncodeDate(int year, int month, int day);
// Time of day as a fraction in [0, 1). Throws DateError for invalid parts.
double EncodeTime(int hour, int minute, int second, int millisecond);
// Throws DateError for invalid parts.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond);
// Nearest millisecond. Throws DateError when dt is not finite or outside years 1..9999.
DateTimeParts DecodeDateTime(double dt);
// DecodeDateTime as the C library's broken-down time, for strftime: year, month, day and
// time of day to the second; daylight saving unknown (tm_isdst -1), the week and year days
// left 0. Throws DateError as DecodeDateTime does.
std::tm BrokenDownTime(double dt);

// Seconds since 1970-01-01 00:00 UTC as a day count; local = true converts to the local
// time zone, false keeps UTC.
double DateTimeFromUnixSeconds(std::int64_t unixSeconds, bool local = true);

// Pattern letters, in either case: yyyy/yy year with 4/2 digits, mm/m month, dd/d day,
// hh/h hour 0..23, nn/n minute, ss/s second, zzz/z millisecond; the doubled forms pad with
// zeros. An "m" whose previous letter was an "h" is the minute. '/' and ':' print as they
// stand, text in '...' or "..." is literal, anything else is copied. Names of months and
// days are not supported. Independent of the process locale. Throws DateError as
// DecodeDateTime does.
std::string FormatDateTime(std::string_view pattern, double dt);

// The local wall clock now. Code that must be testable asks IClock::Now() instead.
double NowDateTime();

}  // namespace platform
