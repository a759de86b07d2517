#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class Tmethodparameter;

// Rules of the level-time dialog, which edits a list of levels (a potential or a current held
// for a time) in place: time limits, current limits and the count of data points a list asks
// the instrument for. GUI thread only (the functions that take a parameter change it).

// "Pretreatment" and "IPretreatment": at most 5 levels, timed in whole seconds.
bool IsPretreatmentList(std::string_view name);
inline constexpr std::int32_t kMaxLevels = 256;
inline constexpr std::int32_t kMaxPretreatmentLevels = 5;

// The longest level is 65535 x 65536 sampling intervals.
inline constexpr long double kMaxIntervalsPerLevel = 4294901760.0L;

// Every time cell gets minimum interval and maximum interval x kMaxIntervalsPerLevel (the
// template only the minimum), then ClampLevelTimes. Times stay in seconds.
void ApplyLevelTimeLimits(Tmethodparameter& levels, long double interval);
// Raises every time below its minimum to it, and gives every row row 1's maximum, so that
// rows added later follow row 1.
void ClampLevelTimes(Tmethodparameter& levels);
// Shows the time column (template and cells) with SI prefix index prefix (0, -1 ms, -2 µs).
void SetLevelTimePrefix(Tmethodparameter& levels, std::int32_t prefix);
// Potential levels: limits -maxPotential .. maxPotential.
void ApplyLevelPotentialLimits(Tmethodparameter& levels, long double maxPotential);
// Current levels of current range `range` with full scale fullScale A: limits of 4 x full
// scale and the range's display prefix.
void ApplyLevelCurrentLimits(Tmethodparameter& levels, std::int32_t range, long double fullScale);

// The points the instrument records: the sum of round(time / interval), halves to even, over
// the first rows times.
std::int64_t CountDataPoints(std::span<const long double> times, long double interval);
// The times of the first `rows` rows of a level list, in seconds.
std::int64_t CountDataPoints(Tmethodparameter& levels, std::int32_t rows, long double interval);

inline constexpr std::int64_t kMaxHiSpeedPoints = 8192;
inline constexpr std::int64_t kMaxFastScanPoints = 16000000;

// The message that refuses to close the dialog with pointCount points in the acquisition mode
// of dconfig (bit 2 FastScan; bit 1 without bit 2 HiSpeed); none when the count fits.
std::optional<std::string> DataPointLimitMessage(std::int32_t dconfig, std::int64_t pointCount);
