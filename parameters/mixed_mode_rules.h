#pragma once

#include <cstdint>
#include <string>

class IInstrumentFacts;
class Tdynamiclistparameters;
class Tmethodparameters;

// Rules of the mixed-mode level dialog, which edits the level list "Stages" in place: which
// properties of a level apply to its control mode and to the instrument (a property applies
// when its in-use flag is set: only then is it indexed, shown and written to method files),
// the one-line summary of a level, and the limits of the level values on the method's current
// range. Levels and rows are 1-based. GUI thread only (every function changes the levels).
namespace mixed_mode {

// List type of "Stages"; its rows hold Mode (column 1, a choice of list 22) and Properties
// (column 2, whose text is the summary and whose child set holds the level's properties).
inline constexpr std::uint8_t kStagesListType = 11;
inline constexpr std::int32_t kMaxLevels = 255;

// Mode[i]: the choice index of the level's control.
enum LevelMode : std::int32_t {
    EControl = 0,
    IControl = 1,
    OpenCell = 2,
    ZControl = 3,
    PControl = 4,
};

// What the rules read besides the level: the method's automatic current ranging and the
// instrument's model.
struct LevelContext {
    bool AutoCR = false;
    bool Mirlo = false;
};

// Whether the property with descriptor id `id` applies to a level of `mode`: by the mode's
// table, then never the An1 conditions, "AnOut1" and "Digouts" (ids 13..16, 22, 23) on a
// Mirlo, always the sequence properties (50..53), and never "Duration" (3) while the mode's
// sweep is on. A mode outside 0..4 gets only the sequence properties.
bool PropertyApplies(std::int32_t id, std::int32_t mode, bool mirlo, bool sweepOn);

// The mode's sweep: "SweepE", "SweepI" or "SweepZ" for E, I and Z control; false otherwise.
bool SweepOn(Tmethodparameters& props, std::int32_t mode);

// Sets every top-level property's in-use flag by PropertyApplies; an E-control level with
// AutoCR on also loses the current-based exit conditions (ids 6, 7, 10, 11, 17, 18).
void ApplyModeVisibility(std::int32_t mode, Tmethodparameters& props, const LevelContext& context);

// Builds level i's summary ("3*[E=0.500 V for 10 s or until:  E>0.800 V]"), stores it as the
// text of Properties[i] and returns it. Applies the mode's visibility to the level on the way,
// so its stored properties follow its mode. Nothing happens for a row the list lacks ("").
std::string UpdateLevelSummary(Tdynamiclistparameters& levels, std::int32_t level,
                               const LevelContext& context);

// The method and instrument values that bound the level values.
struct LevelLimitInputs {
    std::int32_t CurrentRange = 0;  // "Current Range" index
    long double Interval = 1;       // "Interval time" in s
    long double FullScale = 10;     // full-scale current of that range in A
    long double MaxPotential = 10;  // the instrument's largest potential in V
    bool E50Module = false;
    bool AutoCR = false;
};

// Reads "Current Range", "Interval time" and "AutoCR" (false when the method has none) from
// method, and the rest from the instrument.
LevelLimitInputs LimitInputsOf(Tmethodparameters& method, const IInstrumentFacts& instrument);
// AutoCR of the method (false when it has none) and the instrument's Mirlo flag.
LevelContext ContextOf(Tmethodparameters& method, const IInstrumentFacts& instrument);

// Limits of levels 1..levelCount. With Imax 4 x full scale: "I applied", the I amplitude and
// an on I sweep's end +-Imax in the range's prefix, its scan rate Imax x 1e-4 .. 0.2 / interval;
// "E applied" and an on E sweep's end +-MaxPotential, its scan rate MaxPotential / (interval x
// 32768) .. MaxPotential x 0.2 / interval, and with AutoCR off the current conditions in the
// range's prefix; "Z applied" and an on Z sweep's end 0 .. 2 / (k x full scale) (k 50 with the
// E50 module, else 1), its scan rate as the E sweep's with that maximum.
void ApplyLimits(Tdynamiclistparameters& levels, std::int32_t levelCount,
                 const LevelLimitInputs& inputs);

}  // namespace mixed_mode
