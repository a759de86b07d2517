/*
 * Converts between calendar fields, Unix seconds or the system clock and a double that counts days
 * from 1899-12-30, with the time of day as its fraction. EncodeDate and EncodeTime check the
 * ranges and throw DateError, and the paths from a broken-down local time go through them too.
 * DecodeDateTime is the way back, and FormatDateTime and BrokenDownTime work on its parts. Both
 * directions must keep the same rule for days before day 0: the fraction adds time although the
 * number is negative.
 */
#include "platform/date_time.h"

#include <cmath>
#include <ctime>

#include "platform/rounding.h"

namespace platform {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// Day count of 1970-01-01, the origin of the civil-day arithmetic below.
constexpr std::int64_t kUnixEpochDay = 25'569;
// Day counts of 0001-01-01 and of the day after 9999-12-31.
constexpr std::int64_t kFirstDay = -693'593;
constexpr std::int64_t kEndDay = 2'958'466;

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// month must be 1 to 12, as it indexes the table unchecked.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month == 2 && IsLeapYear(year)) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years run from March here, so January and February belong to the year before and the leap
    // day falls at the end of a year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Days before the month, with March as 0: April gives (153 * 1 + 2) / 5 = 31, May gives 308 /
    // 5 = 61.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil, by way of the 400-year era, the year in it and the March-based day of
// that year. For z = 0: era 4, doe 135080, yoe 369, doy 306, mp 10, which gives 1 January and year
// 369 + 1600 + 1 = 1970.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// The whole part carries the sign, the fraction only adds time: for a negative day the
// time is subtracted so that the whole part still names the day.
double CombineDayAndTime(std::int64_t dayCount, long double timeFraction) {
    const long double day = static_cast<long double>(dayCount);
    return static_cast<double>(dayCount < 0 ? day - timeFraction : day + timeFraction);
}

double FromBrokenDown(const std::tm& tm, int millisecond) {
    // tm_sec can be 60 in a leap second, which EncodeTime would reject, so it counts as 59.
    return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, millisecond);
}

// Digits are collected lowest first and then written out backwards. minDigits must not exceed the
// 12 places of the buffer.
void AppendNumber(std::string& out, int value, int minDigits) {
    char digits[12];
    int n = 0;
    unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n < minDigits) digits[n++] = '0';
    if (value < 0) out += '-';
    while (n > 0) out += digits[--n];
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

double EncodeDate(int year, int month, int day) {
    // The month is tested before DaysInMonth runs, so the table is never read out of bounds.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        throw DateError("Invalid argument to date encode");
    return static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        throw DateError("Invalid argument to time encode");
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return static_cast<double>(static_cast<long double>(ms) / kDayMs);
}

// 1899-12-29 06:00 has day count -1 and time 0.25, so the result is -1.25, not -0.75.
double EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                      int millisecond) {
    const auto dayCount = static_cast<std::int64_t>(EncodeDate(year, month, day));
    const double time = EncodeTime(hour, minute, second, millisecond);
    return CombineDayAndTime(dayCount, time);
}

DateTimeParts DecodeDateTime(double dt) {
    // The lower bound is one day below kFirstDay because times on that negative day reach down
    // towards kFirstDay - 1. Testing first also keeps NaN, infinities and huge values out of the
    // integer conversion.
    if (!std::isfinite(dt) || dt <= static_cast<double>(kFirstDay - 1) ||
        dt >= static_cast<double>(kEndDay))
        throw DateError("Invalid date/time value");
    std::int64_t dayCount = Trunc(dt);
    // The distance from the whole day is the time for either sign: -1.25 gives day -1 and
    // 21,600,000 ms, or 06:00. Rounding matters because a stored fraction can lie slightly below
    // its millisecond.
    std::int64_t ms = Round(std::fabs(static_cast<long double>(dt) - dayCount) * kDayMs);
    if (ms >= kDayMs) {  // a time a hair before midnight rounds to the next day
        ms -= kDayMs;
        ++dayCount;
    }
    // The carry above can move the last moment of 9999-12-31 to kEndDay, so the range is tested
    // again.
    if (dayCount < kFirstDay || dayCount >= kEndDay) throw DateError("Invalid date/time value");
    DateTimeParts parts;
    CivilFromDays(dayCount - kUnixEpochDay, parts.year, parts.month, parts.day);
    parts.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    parts.second = static_cast<int>(ms % 60);
    ms /= 60;
    parts.minute = static_cast<int>(ms % 60);
    parts.hour = static_cast<int>(ms / 60);
    return parts;
}

std::tm BrokenDownTime(double dt) {
    const DateTimeParts parts = DecodeDateTime(dt);
    std::tm tm{};
    tm.tm_year = parts.year - 1900;
    tm.tm_mon = parts.month - 1;
    tm.tm_mday = parts.day;
    tm.tm_hour = parts.hour;
    tm.tm_min = parts.minute;
    tm.tm_sec = parts.second;
    // A negative value leaves it to mktime to find out whether daylight saving applies.
    tm.tm_isdst = -1;
    return tm;
}

double DateTimeFromUnixSeconds(std::int64_t unixSeconds, bool local) {
    if (!local) {
        std::int64_t days = unixSeconds / 86400;
        std::int64_t seconds = unixSeconds % 86400;
        // Division truncates towards zero, so times before 1970 need a borrow: -1 becomes day -1
        // and second 86399, which is 1969-12-31 23:59:59.
        if (seconds < 0) {
            seconds += 86400;
            --days;
        }
        return CombineDayAndTime(days + kUnixEpochDay,
                                 static_cast<long double>(seconds) / 86400.0L);
    }
    const auto time = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    if (localtime_r(&time, &tm) == nullptr) throw DateError("Invalid date/time value");
    return FromBrokenDown(tm, 0);
}

// Letters count in either case, and a run of the same letter is one token whose length sets the
// padding. "hh:mm" gives hour and minute, "mm/dd" month and day.
std::string FormatDateTime(std::string_view pattern, double dt) {
    const DateTimeParts p = DecodeDateTime(dt);
    std::string out;
    // An "m" whose previous letter (literals and separators aside) was an "h" means minutes.
    char lastToken = 0;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const std::size_t end = pattern.find(c, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text. Quoted text leaves
            // lastToken alone.
            const std::size_t stop = (end == std::string_view::npos) ? pattern.size() : end;
            out.append(pattern.substr(i + 1, stop - i - 1));
            i = (end == std::string_view::npos) ? stop : end + 1;
            continue;
        }
        const char u = Upper(c);
        if (u != 'Y' && u != 'M' && u != 'D' && u != 'H' && u != 'N' && u != 'S' && u != 'Z') {
            // Other unquoted letters are copied but still replace the remembered one, so the "mm"
            // in "hhTmm" is the month.
            if (u >= 'A' && u <= 'Z') lastToken = u;
            out += c;
            ++i;
            continue;
        }
        std::size_t count = 1;
        while (i + count < pattern.size() && Upper(pattern[i + count]) == u) ++count;
        i += count;
        switch (u) {
            case 'Y':
                // For 2005, "yy" gives 05, and three or more letters give 2005.
                if (count <= 2)
                    AppendNumber(out, p.year % 100, 2);
                else
                    AppendNumber(out, p.year, 4);
                break;
            case 'M':
                if (lastToken == 'H')
                    AppendNumber(out, p.minute, count >= 2 ? 2 : 1);
                else
                    AppendNumber(out, p.month, count >= 2 ? 2 : 1);
                break;
            case 'D':
                AppendNumber(out, p.day, count >= 2 ? 2 : 1);
                break;
            case 'H':
                AppendNumber(out, p.hour, count >= 2 ? 2 : 1);
                break;
            case 'N':
                AppendNumber(out, p.minute, count >= 2 ? 2 : 1);
                break;
            case 'S':
                AppendNumber(out, p.second, count >= 2 ? 2 : 1);
                break;
            case 'Z':
                // 7 ms is "7" with one or two letters and "007" from three on.
                AppendNumber(out, p.millisecond, count >= 3 ? 3 : 1);
                break;
        }
        lastToken = u;
    }
    return out;
}

// Local time. Seconds and milliseconds come from a single clock reading, so they cannot disagree
// when a second turns over.
double NowDateTime() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    std::tm tm{};
    localtime_r(&now.tv_sec, &tm);
    return FromBrokenDown(tm, static_cast<int>(now.tv_nsec / 1'000'000));
}

}  // namespace platform
