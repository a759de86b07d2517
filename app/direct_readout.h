#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TQVBdirectcontrol;
class Tdatacalc;
struct PointRecord;

// The direct page's readout rules: the status byte of the instrument's reports as indicator
// states, and the "E = " and "I = " texts of the readout. Plain functions; GUI thread only.

// The number of current range names (absolute indices 0..13); a reported range at or above
// it leaves the range label and the radio group as they were.
inline constexpr int kCurrentRangeNames = 14;

// Lit (true) or grey (false) state of each indicator label.
struct StatusIndicators {
    bool potentialOverload = false;  // "Eovl ", bit 0x20
    bool currentOverload = false;    // "Iovl ", bit 0x04
    bool externalOverload = false;   // "Ext ", bit 0x10
    // The booster bar's labels; set only for an instrument with the booster option.
    struct Booster {
        bool emax = false;         // "Emax", 0x01
        bool emin = false;         // "Emin", 0x02
        bool overload = false;     // "Eovl", 0x04
        bool oscillation = false;  // "Osc", 0x08
        bool analogInput = false;  // "An1", 0x10
        bool temperature = false;  // "Temp", 0x40
        bool eButton = false;      // "Ebut", 0x80
        bool operator==(const Booster&) const = default;
    };
    std::optional<Booster> booster;
    bool operator==(const StatusIndicators&) const = default;
};
StatusIndicators DecodeStatusBits(std::uint8_t status, bool hasBooster);

// One raw sample of the instrument's idle state or of the "sample" query.
struct DirectSample {
    std::uint16_t currentWord = 0;
    std::uint16_t secondWord = 0;  // the potential, or with BiStat the second electrode's current
    std::uint8_t currentGain = 0;
    std::uint8_t secondGain = 0;
    std::uint8_t currentRange = 0;  // absolute index, 0 = 10 A
    std::uint8_t secondRange = 0;   // the second electrode's range, 0 = 10 mA
    std::uint8_t status = 0;        // status bits; the query reads them separately
};

// One "sample" query of the instrument: the raw words of the present reading with the gains
// and ranges they were measured on (no status). False when the instrument did not answer;
// sample is then unchanged.
bool QueryDirectSample(TQVBdirectcontrol& direct, DirectSample& sample);

// The latest idle sample as the instrument's idle-state record leaves it in the data manager's
// latest record (whose flags byte is the booster type).
DirectSample IdleSampleOf(const PointRecord& latest);

// The BiStat sheet's inputs of the readout: whether the sheet is shown, the two potential
// edits and "Scanning mode".
struct BiStatReadoutInputs {
    bool sheetVisible = false;
    long double potentialV = 0;        // the main potential edit
    long double biStatPotentialV = 0;  // the second electrode's potential edit
    bool scanning = false;
};

// What one refresh shows. The BiStat texts are empty when the sheet is hidden.
struct DirectReadings {
    std::string e;
    std::string i;
    std::string biStatE;
    std::string biStatI;
};

// The idle-report refresh keeps the difference of the two potential edits in scanning mode,
// the "sample" query their sum: each display keeps its own rule.
enum class BiStatPotentialRule { Difference, Sum };

// The readout texts of a sample, converted with the channel's calibration calculator.
DirectReadings ComputeReadings(const DirectSample& sample, const Tdatacalc& calc,
                               const BiStatReadoutInputs& biStat, BiStatPotentialRule rule);
