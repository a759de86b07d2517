#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Tdevice_conf;
class TEnvoptionfile;
class Tdespatch;
class TQVBdirectcontrol;

namespace platform {
class IClock;
}

// The rules of the instrument tool windows: the pulse generator's units, limits and codes, the
// MultiTessel32 module's offset codes and electrode grid, and the boot-shell lines of the
// restore window. GUI thread only.

// --- Pulse generator ---

// The unit of a current pulse on absolute range r (0 = 10 A): a prefix and the factor from
// amperes to it ("m" and 1000 for 100 mA .. 1 mA).
struct PulseCurrentUnit {
    const char* prefix;
    long double factor;
};
PulseCurrentUnit PulseUnitOf(std::uint8_t range);

// The levels' bounds (symmetric about 0) in the unit the edits show: the model's maximum
// potential in "Estat"; twice (high) and four times (low) the range's full scale in "Istat".
struct PulseBounds {
    long double high;
    long double low;
};
PulseBounds PulseLevelBounds(bool currentControlled, std::uint8_t range,
                             const TEnvoptionfile& record);

// A period in ms as the instrument counts it (10 us); throws platform::RangeError beyond
// 16 bits.
std::uint16_t PulsePeriodCode(long double ms);

// What "Apply" sends: the two level codes and the two period codes.
struct PulseCodes {
    std::uint16_t highLevel = 0;
    std::uint16_t lowLevel = 0;
    std::uint16_t highPeriod = 0;
    std::uint16_t lowPeriod = 0;
    bool operator==(const PulseCodes&) const = default;
};
// Levels in V ("Estat") or in the range's unit ("Istat"), periods in ms.
PulseCodes MakePulseCodes(const Tdevice_conf& conf, bool currentControlled, std::uint8_t range,
                          long double high, long double low, long double highMs, long double lowMs);

// --- MultiTessel32 ---

// The offset code of a potential in V (-2.048 V is 0); throws platform::RangeError outside
// 16 bits.
std::uint16_t Tessel32OffsetCode(long double volts);

// The grid cell of electrode e: column 0..3 ("1-8" .. "25-32") and row 0..7; none outside
// 1..32 (the grid shows only the module's 32 electrodes).
struct Tessel32Cell {
    int column;
    int row;
    bool operator==(const Tessel32Cell&) const = default;
};
std::optional<Tessel32Cell> Tessel32CellOf(int electrode);

inline constexpr std::array<const char*, 4> kTessel32Columns = {"1-8", "9-16", "17-24", "25-32"};
inline constexpr std::array<const char*, 7> kTessel32Ranges = {"1mA",   "100uA", "10uA", "1uA",
                                                               "100nA", "10nA",  "1nA"};

// --- Restore window ---

struct RestoreCommand {
    const char* caption;
    std::vector<std::string_view> lines;
};
// The buttons of the restore window's sheets and the boot-shell lines each types.
const std::vector<RestoreCommand>& RestoreCommands();

inline constexpr std::string_view kNoDeviceForRestore =
    "No device available, attach device, power on,  and retry";

// The console link: the port opened, the firmware left for the boot shell, flow control off
// and the input emptied. False when no port opens.
bool OpenConsole(Tdespatch& despatch, TQVBdirectcontrol& direct);
// Types each line into the boot shell after an empty line and a pause.
void TypeConsoleLines(Tdespatch& despatch, platform::IClock& clock,
                      const std::vector<std::string_view>& lines);

// What the pulse generator sends to its instrument.
class IPulseOutput {
public:
    virtual ~IPulseOutput() = default;
    // Raised: the instrument stops its output.
    virtual void SetAbortLine(bool raised) = 0;
    virtual void SetPulseLevels(std::uint16_t high, std::uint16_t low) = 0;
    virtual void SetPulsePeriods(bool currentControlled, std::uint16_t high, std::uint16_t low) = 0;
};

// One electrode's current of the module's block read, in A as ReadElectrode gives it, and
// whether its word sat at an end of the ADC's span, where the current lies beyond the range.
struct Tessel32Current {
    long double amperes = 0.0L;
    bool overload = false;
};

// What the MultiTessel32 window asks of the instrument. Currents are in A as the 1 mA range
// with gain 0 reads them; the window scales them to the module's range.
class ITessel32Module {
public:
    virtual ~ITessel32Module() = default;
    virtual void SetCurrentRange(std::uint8_t item) = 0;
    // 1 "E vs RE", 0 "E vs WEbase".
    virtual void SetOffsetMode(std::uint8_t mode) = 0;
    // Channel 0: all 32.
    virtual void SetOffset(int channel, std::uint16_t code) = 0;
    // The electrode the instrument echoed and its current; none without an answer.
    virtual std::optional<std::pair<int, long double>> ReadElectrode(int electrode) = 0;
    // The 32 electrodes' currents; empty without an answer.
    virtual std::vector<Tessel32Current> ReadAllElectrodes() = 0;
    virtual void SetMuxChannel(int channel) = 0;
    // The direct page's current reading in A.
    virtual long double ReadDirectCurrent() = 0;
    virtual void SetReferenceMode(bool on) = 0;
    virtual void SelectUnit(std::uint8_t unit) = 0;
    // The instrument's 1 mA range.
    virtual void Initialize() = 0;
};

// "Readaverages": channels 1..64 of the multiplexer are read in turn with 20 ms to settle;
// the texts of channels 1..32 (the grid's), index 0 = channel 1.
std::vector<std::string> ReadChannelAverages(ITessel32Module& module, platform::IClock& clock);
