/*
 * Checks the conversions between calendar parts, Unix seconds, text and a date held as a double:
 * whole days counted from 1899-12-30, with the time of day as the fraction. Most tests run a table
 * of cases through one function, and some go on to decode the value again to show that both
 * directions agree. The difficult values are those before the origin, where the fraction still
 * counts forward in the day, and those a rounding step away from midnight. Values outside years 1
 * to 9999 must raise DateError.
 */
#include "platform/date_time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

using platform::DateError;
using platform::DateTimeParts;
using testing::StrEq;
using testing::ThrowsMessage;

TEST(DateTime, EncodeDateCountsDaysFrom18991230) {
    struct Case {
        int year, month, day;
        double expected;
    };
    // Days before the origin are negative: 1899-01-01 is 363 days before 12-30, hence -363. The
    // first and last days of the range, -693593 and 2958465, are here as well.
    const Case cases[] = {
        {1899, 12, 30, 0},   {1899, 12, 31, 1},    {1900, 1, 1, 2},     {1899, 12, 29, -1},
        {1899, 1, 1, -363},  {1970, 1, 1, 25569},  {2000, 1, 1, 36526}, {2000, 3, 1, 36586},
        {2024, 1, 1, 45292}, {2024, 2, 29, 45351}, {1, 1, 1, -693593},  {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        EXPECT_EQ(platform::EncodeDate(c.year, c.month, c.day), c.expected);
    }
}

// The whole part gives the day and the size of the fraction gives the time, whatever the sign. So
// -2.75 is day -2, 1899-12-28, at 0.75 of a day, 18:00. Such values do not sort by time within a
// day: -1.25 is later than -1.0. Plain subtraction across the origin goes wrong for the same
// reason.
TEST(DateTime, TimeBeforeTheOriginMovesAwayFromZero) {
    struct Case {
        int year, month, day, hour, minute;
        double expected;
    };
    // The times are quarters of a day, which a double holds exactly, so the comparison can be for
    // equality.
    const Case cases[] = {
        {1899, 12, 30, 6, 0, 0.25},   {1899, 12, 29, 6, 0, -1.25}, {1899, 12, 28, 18, 0, -2.75},
        {2000, 1, 1, 12, 0, 36526.5}, {1900, 1, 1, 18, 0, 2.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(platform::EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, 0, 0),
                  c.expected);
        const DateTimeParts parts = platform::DecodeDateTime(c.expected);
        EXPECT_EQ(parts.year, c.year);
        EXPECT_EQ(parts.month, c.month);
        EXPECT_EQ(parts.day, c.day);
        EXPECT_EQ(parts.hour, c.hour);
        EXPECT_EQ(parts.minute, c.minute);
    }
    // Between -1 and 0 the whole part is day 0 and the magnitude the time.
    const DateTimeParts parts = platform::DecodeDateTime(-0.5);
    // -0.5 has day 0, so it decodes to noon on 1899-12-30, the same moment as 0.5.
    EXPECT_EQ(parts.day, 30);
    EXPECT_EQ(parts.hour, 12);
}

TEST(DateTime, DecodeRoundsToTheMillisecond) {
    // The fraction for 23:59:59.999 has no exact double, so decoding has to round; cutting off
    // could give 998.
    const double dt = platform::EncodeDateTime(2026, 12, 14, 23, 59, 59, 999);
    const DateTimeParts parts = platform::DecodeDateTime(dt);
    EXPECT_EQ(parts.year, 2026);
    EXPECT_EQ(parts.month, 12);
    EXPECT_EQ(parts.day, 14);
    EXPECT_EQ(parts.hour, 23);
    EXPECT_EQ(parts.minute, 59);
    EXPECT_EQ(parts.second, 59);
    EXPECT_EQ(parts.millisecond, 999);

    // A hair before midnight is midnight of the next day, also on the negative side.
    const DateTimeParts next = platform::DecodeDateTime(36526.9999999999);
    EXPECT_EQ(next.day, 2);
    EXPECT_EQ(next.hour, 0);
    // Day -1 is 1899-12-29, and its rounded-up midnight belongs to 12-30. The carry goes forward
    // in time, towards zero, and not to day -2.
    const DateTimeParts nextNegative = platform::DecodeDateTime(-1.9999999999);
    EXPECT_EQ(nextNegative.year, 1899);
    EXPECT_EQ(nextNegative.month, 12);
    EXPECT_EQ(nextNegative.day, 30);
    EXPECT_EQ(nextNegative.hour, 0);
}

TEST(DateTime, BrokenDownTimeGivesStrftimeTheDecodedDate) {
    struct Case {
        double dt;
        const char* text;
    };
    // The fractions are seconds of the day: 47109 is 13 * 3600 + 5 * 60 + 9, and 86399 is the last
    // second before midnight.
    const Case cases[] = {
        {45292.0 + 47109.0 / 86400.0, "2024-01-01 13:05:09"},
        {-1.25, "1899-12-29 06:00:00"},  // before the origin the fraction still adds time
        {45351.0 + 86399.0 / 86400.0, "2024-02-29 23:59:59"},
        {2958465.0, "9999-12-31 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::tm tm = platform::BrokenDownTime(c.dt);
        char text[32];
        const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
        EXPECT_EQ(std::string(text, length), c.text);
        EXPECT_EQ(tm.tm_isdst, -1);  // unknown: strftime must not assume standard time
    }
    EXPECT_THROW(platform::BrokenDownTime(std::numeric_limits<double>::quiet_NaN()), DateError);
}

// Date and time errors have different messages, and EncodeDateTime appears in both tables to show
// that it reports the part that is wrong. Hours stop at 23 and seconds at 59, so neither 24:00 nor
// a leap second can be encoded.
TEST(DateTime, InvalidPartsRaiseDateError) {
    const std::function<void()> badDates[] = {
        [] { platform::EncodeDate(2023, 2, 29); },
        [] { platform::EncodeDate(1900, 2, 29); },  // century, not a leap year
        [] { platform::EncodeDate(2024, 4, 31); },
        [] { platform::EncodeDate(2024, 13, 1); },
        [] { platform::EncodeDate(2024, 0, 1); },
        [] { platform::EncodeDate(2024, 1, 0); },
        [] { platform::EncodeDate(0, 1, 1); },
        [] { platform::EncodeDate(10000, 1, 1); },
        [] { platform::EncodeDateTime(2023, 2, 29, 0, 0, 0, 0); },
    };
    for (std::size_t i = 0; i < std::size(badDates); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(badDates[i],
                    ThrowsMessage<DateError>(StrEq("Invalid argument to date encode")));
    }
    const std::function<void()> badTimes[] = {
        [] { platform::EncodeTime(24, 0, 0, 0); },
        [] { platform::EncodeTime(-1, 0, 0, 0); },
        [] { platform::EncodeTime(0, 60, 0, 0); },
        [] { platform::EncodeTime(0, 0, 60, 0); },
        [] { platform::EncodeTime(0, 0, 0, 1000); },
        [] { platform::EncodeDateTime(2024, 1, 1, 24, 0, 0, 0); },
    };
    for (std::size_t i = 0; i < std::size(badTimes); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THAT(badTimes[i],
                    ThrowsMessage<DateError>(StrEq("Invalid argument to time encode")));
    }
    // The two finite values are one day outside each end of the range: the day before 0001-01-01
    // and the day after 9999-12-31.
    const double badValues[] = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(), -693594.0, 2958466.0};
    for (const double v : badValues) {
        SCOPED_TRACE(v);
        EXPECT_THAT([&] { platform::DecodeDateTime(v); },
                    ThrowsMessage<DateError>(StrEq("Invalid date/time value")));
    }
}

TEST(DateTime, FormatsThePatternsInUse) {
    const double morning = platform::EncodeDateTime(2026, 3, 7, 9, 5, 3, 45);
    const double evening = platform::EncodeDateTime(1999, 11, 28, 21, 47, 58, 0);
    struct Case {
        const char* pattern;
        double dt;
        const char* expected;
    };
    // Letters work in either case and a single letter drops the leading zero. mm means the month
    // unless it follows the hours, where it means minutes, while nn is minutes in any position.
    // Quoted text, in single or double quotes, is copied without its quotes: the D of 'Date' is
    // not read as a day.
    const Case cases[] = {
        {"yyyy/mm/dd hh:nn:ss", morning, "2026/03/07 09:05:03"},
        {"yyyy/mm/dd hh:nn:ss", evening, "1999/11/28 21:47:58"},
        {"yymmdd_hhnnss", morning, "260307_090503"},
        {"_yymmdd_hhmmss", evening, "_991128_214758"},  // mm after hh is minutes
        {"yymmddhhmmss", morning, "260307090503"},
        {"dd/mm/yyyy", morning, "07/03/2026"},
        {"d/m/yy h:n:s.zzz", morning, "7/3/26 9:5:3.045"},
        {"hh:mm", morning, "09:05"},
        {"YYYY-MM-DD HH:NN:SS", morning, "2026-03-07 09:05:03"},
        {"'Date' yyyy \"at\" hh", morning, "Date 2026 at 09"},
        {"yyyy/mm/dd hh:nn:ss", -1.25, "1899/12/29 06:00:00"},
        {"yyyy", platform::EncodeDate(999, 1, 2), "0999"},
        {"", morning, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(platform::FormatDateTime(c.pattern, c.dt), c.expected);
    }
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* tz) {
        // The old value is copied before setenv, because the pointer from getenv may no longer be
        // good once the variable changes.
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        // A variable that was not set is removed again, not set to an empty text. tzset follows in
        // both branches so the C library takes up the restored zone.
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set before, which differs from TZ set to an empty text.
    std::optional<std::string> old_;
};

// Day 25569 is 1970-01-01, so 2 * 86400 + 43200 seconds give 25571.5. Before the origin, adding
// seconds / 86400 is not enough: 18:00 on 1899-12-29 lies a quarter of a day before 0 but must
// come out as -1.75, not -0.25.
TEST(DateTime, UnixSecondsBecomeDayCounts) {
    EXPECT_EQ(platform::DateTimeFromUnixSeconds(0, false), 25569.0);
    EXPECT_EQ(platform::DateTimeFromUnixSeconds(2 * 86400 + 43200, false), 25571.5);
    EXPECT_EQ(platform::DateTimeFromUnixSeconds(-43200, false), 25568.5);
    // 1899-12-29 18:00 UTC.
    EXPECT_EQ(platform::DateTimeFromUnixSeconds(-25569LL * 86400 - 21600, false), -1.75);

    // POSIX zone texts give the hours to add to local time to reach UTC, so the minus sign means
    // east. The object holds the zone until the test ends; six hours make the 0.25 below.
    const ScopedTimeZone zone("XYZ-6");  // six hours east of UTC, no daylight saving
    EXPECT_EQ(platform::DateTimeFromUnixSeconds(0, true), 25569.25);
}

}  // namespace
