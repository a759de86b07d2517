// Sequences of levels: the level lists of the level techniques, the pretreatment levels held
// before a measurement, the pulse builder's pulse of up to five levels and the logarithmic
// timing that spaces the points of a level more and more widely. The argument of a row's
// entries is its 1-based row number.

#include <algorithm>
#include <cstdint>
#include <string>

#include "instrument/comarraytranslator.h"
#include "instrument/fastscan_device.h"
#include "instrument/method_array_codes.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/rounding.h"

using method_set_values::CellName;
using method_set_values::ChildChoice;
using method_set_values::ChildFloat;
using method_set_values::ChildInteger;
using method_set_values::ChildSwitch;

namespace {

// Sent only for rows converted with auto ranging; rows on a fixed range rely on the method's own
// current range.
constexpr std::int32_t kRangeCommand = 49;
constexpr std::int32_t kPretreatmentCountCommand = 220;
constexpr std::int32_t kPretreatmentLevelCommand = 221;
constexpr std::int32_t kPretreatmentTimeCommand = 222;
constexpr std::int32_t kPretreatmentTimeHighCommand = 223;
constexpr std::int32_t kFastScanLevelValue = 1;
constexpr std::int32_t kFastScanLevelDuration = 0;
// Caps a level's duration in seconds before it is divided by the point interval, so a huge
// duration is shortened first and only then judged as a point count.
constexpr long double kMaxLevelSeconds = 2000000000.0L;
// The pulse builder defines five level pairs; its times are milliseconds, sent in 20 us ticks.
constexpr std::int32_t kPulseLevels = 5;
constexpr long double kTicksPerMillisecond = 50.0L;

// Stops with a RangeError instead of clamping, so an overlong count is never sent shortened. The
// limit itself still passes. Small values are not tested here; Levels raises them to 1 itself.
std::int64_t CheckedCount(std::int64_t n) {
    if (n > Tcomarraytranslator::kMaxPointCount) throw platform::RangeError();
    return n;
}

}  // namespace

// Each row becomes a level code and a point count. When a fast scan device is active, it is filled
// in the same pass, with physical values and the undivided duration instead of codes and points.
void Tcomarraytranslator::Levels(Tmethodparameter& p) {
    const std::int32_t rows = ListRows(p);
    AddEntry(method_array::kRowCount, 0, rows);
    IFastScanDevice* device = ActiveFastScanDevice();
    if (device != nullptr) {
        device->SetLevelCount(static_cast<std::uint16_t>(rows));
        device->SetInterval(state_.PointInterval);
    }
    for (std::int32_t i = 1; i <= rows; ++i) {
        if (state_.CurrentControlled && state_.AutoRange) {
            std::uint16_t code = 0;
            std::uint8_t range = 0;
            deviceConf_.CurrentToDacAutoRange(state_.AutoRangeLowest, state_.AutoRangeHighest,
                                              ChildFloat(p, CellName("I", i)), code, range);
            // The code and the range come out of one conversion and belong together, so both
            // entries carry the same row number.
            AddEntry(method_array::kRowLevel, i, code);
            AddEntry(kRangeCommand, i, range);
        } else if (state_.CurrentControlled) {
            const long double amperes = ChildFloat(p, CellName("I", i));
            AddEntry(method_array::kRowLevel, i,
                     deviceConf_.CurrentToDac(state_.CurrentRange, amperes));
            if (device != nullptr)
                device->SetLevel(i, kFastScanLevelValue, CurrentFraction(amperes));
        } else {
            const long double volts = ChildFloat(p, CellName("E", i));
            AddEntry(method_array::kRowLevel, i, deviceConf_.PotentialToDac(volts));
            if (device != nullptr) device->SetLevel(i, kFastScanLevelValue, volts);
        }
        const long double duration = ChildFloat(p, CellName("time", i));
        if (device != nullptr) device->SetLevel(i, kFastScanLevelDuration, duration);

        // The duration is divided by the fast scan factor for the point count only. At a factor of
        // 1 and an interval of 0.1 s, 10 s gives 100 points.
        const long double t = std::min(duration / state_.FastScanFactor, kMaxLevelSeconds);
        std::int64_t n =
            state_.LogTiming
                ? LogPointCount(state_.LogShift, t, state_.PointInterval)
                : CheckedCount(platform::Round(CheckedDivide(t, state_.PointInterval)));
        // A duration far below the interval rounds to 0 points, for example 0.04 s at 0.1 s; the
        // row still gets one point.
        n = std::max<std::int64_t>(n, 1);
        // Counts are split into 16-bit words: 70000 goes out as 4464 here and 1 in the high entry,
        // which is left out below 65536.
        AddEntry(method_array::kRowPoints, i, n % 65536);
        if (n >= 65536) AddEntry(method_array::kRowPointsHigh, i, n / 65536);
    }
}

// Unlike Levels, every current is coded on the method's one current range, and a time that rounds
// to 0 is sent as 0.
void Tcomarraytranslator::Pretreatment(Tmethodparameter& p) {
    const std::int32_t rows = ListRows(p);
    AddEntry(kPretreatmentCountCommand, 0, rows);
    for (std::int32_t i = 1; i <= rows; ++i) {
        const std::uint16_t level =
            state_.CurrentControlled
                ? deviceConf_.CurrentToDac(state_.CurrentRange, ChildFloat(p, CellName("I", i)))
                : deviceConf_.LevelPotentialToDac(ChildFloat(p, CellName("E", i)));
        AddEntry(kPretreatmentLevelCommand, i, level);
        // Whole seconds.
        const std::int64_t t = CheckedCount(platform::Round(ChildFloat(p, CellName("time", i))));
        // Same split as for points: 100000 s becomes 34464 and a high word of 1.
        AddEntry(kPretreatmentTimeCommand, i, t % 65536);
        if (t >= 65536) AddEntry(kPretreatmentTimeHighCommand, i, t / 65536);
    }
}

void Tcomarraytranslator::PulseDefinition(Tmethodparameter& p) {
    // The point interval and "PulseTime" were brought up to date before the walk.
    const std::int32_t levels = ChildInteger(p, "Nlevels");
    // Tested before the first entry is added, so a refused pulse leaves nothing of itself in the
    // array.
    if (levels > kPulseLevels)
        throw platform::RangeError("the pulse has " + std::to_string(levels) +
                                   " levels, at most 5 are defined");
    std::uint16_t count = 0;
    std::uint8_t unit = 0;
    EncodeInterval(state_.PointInterval, count, unit);
    AddEntry(method_array::kInterval, 0, count);
    AddEntry(method_array::kInterval, 1, unit);
    AddEntry(method_array::kRowCount, 0, levels);
    // Argument 1 of the row count carries the whole pulse time in ticks, beside the number of
    // levels in argument 0.
    AddEntry(method_array::kRowCount, 1,
             platform::Round(ChildFloat(p, "PulseTime") * kTicksPerMillisecond));
    for (std::int32_t i = 1; i <= levels; ++i) {
        const std::string digit = std::to_string(i);
        AddEntry(method_array::kRowLevel, i,
                 deviceConf_.PulsePotentialToDac(ChildFloat(p, "E" + digit)));
        // Here the row's points entry holds a duration in ticks, not a number of points: 0.5 ms is
        // sent as 25.
        AddEntry(method_array::kRowPoints, i,
                 platform::Round(ChildFloat(p, "t" + digit) * kTicksPerMillisecond));
    }
}

void Tcomarraytranslator::LogarithmicTiming(Tmethodparameter& p) {
    // The shift itself was taken before the walk, so that every level list uses it.
    if (!p.Working.Flag) return;
    // Only arguments 1 and 2 are written here, and nothing at all when the switch is off.
    AddEntry(p.Working.Id, 1, ChildChoice(p, "Dataspacing"));
    AddEntry(p.Working.Id, 2, ChildSwitch(p, "High speed") ? 1 : 0);
}
