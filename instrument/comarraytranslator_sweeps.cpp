// The parameters that shape a scan or a timed measurement: the point interval, start, end and
// vertex levels, step, scan counts, samples and run time, thresholds, pulse time and amplitude,
// the open-circuit monitoring before a scan, the repeat interval, the hold-off and the data
// reduction. In FastScan mode the scan levels also go to the channel's FastScan device.

#include <algorithm>
#include <cstdint>

#include "instrument/comarraytranslator.h"
#include "instrument/fastscan_device.h"
#include "instrument/method_array_codes.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/errors.h"
#include "platform/rounding.h"

using method_array::kEnd;
using method_array::kInterval;
using method_array::kScanCount;
using method_array::kStart;
using method_array::kStep;
using method_array::kVertex1;
using method_array::kVertex2;
using method_set_values::ChildFloat;
using method_set_values::ChildInteger;
using method_set_values::ChildSwitch;
using method_set_values::WholeValue;

namespace {

constexpr std::int32_t kSampleCountCommand = 38;
constexpr std::int32_t kSampleCountHighCommand = 39;
constexpr std::int32_t kThresholdCommand = 51;
constexpr std::int32_t kOpenCircuitCommand = 208;
// The largest step per point the FastScan board's instrument side accepts, in DAC counts.
constexpr std::int64_t kMaxFastScanStep = 16384;
// Compared with the stored value as it is kept, in double, so that a value of exactly 1 ms or
// 1 mV/s counts as not above the floor.
constexpr double kHoldoffFloor = 0.001;     // s
constexpr double kStableRateFloor = 0.001;  // V/s

// The levels of a scan: which command each parameter writes, and which when the vertices are
// swapped, whether it is a current and what the FastScan device makes of it.
struct ScanLevelRow {
    std::int32_t id;
    std::int32_t command;
    std::int32_t swappedCommand;
    bool current;
    void (IFastScanDevice::*setter)(long double);
};
constexpr ScanLevelRow kScanLevels[] = {
    {32, kStart, kStart, false, &IFastScanDevice::SetStart},        // "E start"
    {90, kStart, kStart, true, &IFastScanDevice::SetStart},         // "I start"
    {33, kEnd, kEnd, false, &IFastScanDevice::SetEnd},              // "E end"
    {92, kEnd, kEnd, true, &IFastScanDevice::SetEnd},               // "I end"
    {34, kVertex1, kVertex2, false, &IFastScanDevice::SetVertex1},  // "Vertex 1"
    {94, kVertex1, kVertex2, true, &IFastScanDevice::SetVertex1},   // "Ivertex 1"
    {35, kVertex2, kVertex1, false, &IFastScanDevice::SetVertex2},  // "Vertex 2"
    {95, kVertex2, kVertex1, true, &IFastScanDevice::SetVertex2},   // "Ivertex 2"
};

}  // namespace

void Tcomarraytranslator::IntervalBlock(Tmethodparameter&) { WriteInterval(state_.PointInterval); }

void Tcomarraytranslator::IntervalTime(Tmethodparameter& p) { WriteInterval(p.Working.Value); }

void Tcomarraytranslator::WriteInterval(long double seconds) {
    std::uint16_t count = 0;
    std::uint8_t unit = 0;
    EncodeInterval(seconds, count, unit);
    if (IFastScanDevice* device = ActiveFastScanDevice()) device->SetInterval(state_.PointInterval);
    AddEntry(kInterval, 0, count);
    AddEntry(kInterval, 1, unit);
    if (state_.FastScan) AddEntry(kInterval, 2, state_.FastScanFactor);
}

void Tcomarraytranslator::ScanLevel(Tmethodparameter& p) {
    // A second vertex close to the start would end the scan at once: the instrument then takes
    // the vertices in the other order. The FastScan device always gets them in their own roles.
    for (const ScanLevelRow& row : kScanLevels) {
        if (row.id != p.Working.Id) continue;
        const long double value = p.Working.Value;
        const std::uint16_t code = row.current
                                       ? deviceConf_.CurrentToDac(state_.CurrentRange, value)
                                       : deviceConf_.PotentialToDac(value);
        AddEntry(state_.VerticesSwapped ? row.swappedCommand : row.command, 0, code);
        if (IFastScanDevice* device = ActiveFastScanDevice())
            (device->*row.setter)(row.current ? CurrentFraction(value) : value);
        return;
    }
}

void Tcomarraytranslator::PotentialStep(Tmethodparameter& p) {
    const long double volts = p.Working.Value;
    const std::int64_t code = deviceConf_.PotentialStepToDac(volts);
    if (!state_.FastScan) {
        AddEntry(kStep, 0, code);
        return;
    }
    if (fastScanDevice_ != nullptr) fastScanDevice_->SetStep(volts);
    AddEntry(kStep, 0, std::min(code * state_.FastScanFactor, kMaxFastScanStep));
}

void Tcomarraytranslator::CurrentStep(Tmethodparameter& p) {
    const long double amperes = p.Working.Value;
    const std::int64_t code = deviceConf_.CurrentStepToDac(state_.CurrentRange, amperes);
    if (!state_.FastScan) {
        AddEntry(kStep, 0, code);
        return;
    }
    if (fastScanDevice_ != nullptr) fastScanDevice_->SetStep(CurrentFraction(amperes));
    AddEntry(kStep, 0, std::min(code * state_.FastScanFactor, kMaxFastScanStep));
}

void Tcomarraytranslator::ScanCount(Tmethodparameter& p) {
    const std::int32_t scans = WholeValue(p);
    AddEntry(kScanCount, 0, scans);
    if (IFastScanDevice* device = ActiveFastScanDevice())
        device->SetScanCount(static_cast<std::uint16_t>(scans));
}

void Tcomarraytranslator::RunTime(Tmethodparameter& p) {
    const long double points = CheckedDivide(p.Working.Value, state_.PointInterval);
    std::int64_t n = points > static_cast<long double>(Tcomarraytranslator::kMaxPointCount)
                         ? Tcomarraytranslator::kMaxPointCount
                         : platform::Round(points);
    n = std::max<std::int64_t>(n, 1);
    AddEntry(kSampleCountCommand, 0, n % 65536);
    AddEntry(kSampleCountHighCommand, 0, n / 65536);
}

void Tcomarraytranslator::PotentialThresholds(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    WriteThresholds(deviceConf_.PotentialToAdcCode(state_.PotentialRange, ChildFloat(p, "E max")),
                    deviceConf_.PotentialToAdcCode(state_.PotentialRange, ChildFloat(p, "E min")));
}

void Tcomarraytranslator::CurrentThresholds(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    WriteThresholds(deviceConf_.CurrentToAdcCode(state_.HighestRange, ChildFloat(p, "I max")),
                    deviceConf_.CurrentToAdcCode(state_.HighestRange, ChildFloat(p, "I min")));
}

void Tcomarraytranslator::CurrentVertex(Tmethodparameter& p) {
    const long double amperes = p.Working.Value;
    WriteThresholds(deviceConf_.CurrentToAdcCode(state_.HighestRange, amperes),
                    deviceConf_.CurrentToAdcCode(state_.HighestRange, -amperes));
}

void Tcomarraytranslator::WriteThresholds(std::uint16_t upper, std::uint16_t lower) {
    AddEntry(kThresholdCommand, 0, 1);
    AddEntry(kThresholdCommand, 1, upper);
    AddEntry(kThresholdCommand, 2, lower);
}

void Tcomarraytranslator::PulseTime(Tmethodparameter& p) {
    // In units of 10 us.
    AddEntry(p.Working.Id, 0, platform::Round(p.Working.Value * 100000));
}

void Tcomarraytranslator::PulseAmplitude(Tmethodparameter& p) {
    AddEntry(p.Working.Id, 0, deviceConf_.PotentialStepToDac(p.Working.Value));
}

void Tcomarraytranslator::ThresholdHoldoff(Tmethodparameter& p) {
    // A number of points.
    const double seconds = p.Working.Value;
    if (seconds > kHoldoffFloor)
        AddEntry(p.Working.Id, 0, platform::Round(CheckedDivide(seconds, state_.PointInterval)));
}

void Tcomarraytranslator::DataReduction(Tmethodparameter& p) {
    if (!p.Working.Flag) return;
    AddEntry(p.Working.Id, 1, ChildInteger(p, "average every"));
    AddEntry(p.Working.Id, 2, ChildSwitch(p, "no averaging") ? 1 : 0);
}

void Tcomarraytranslator::OpenCircuitMonitor(Tmethodparameter& p) {
    // "Apply wrt OCP" and "vs Eoc" share the command. The set defines no "Active correction"
    // switch, so argument 5 is never written.
    if (!p.Working.Flag) return;
    const std::int64_t monitorTime = ChildInteger(p, "Monitor time");
    AddEntry(kOpenCircuitCommand, 0, 1);
    AddEntry(kOpenCircuitCommand, 1, monitorTime % 65536);
    AddEntry(kOpenCircuitCommand, 2, monitorTime / 65536);
    AddEntry(kOpenCircuitCommand, 3, ChildInteger(p, "Monitor interval"));
    AddEntry(kOpenCircuitCommand, 4, platform::Trunc(ChildFloat(p, "Accept if dE/dt<") * 1000));
    if (!ChildSwitch(p, "Estart wrt OCP")) AddEntry(kOpenCircuitCommand, 6, 0);
    if (!ChildSwitch(p, "Vtx/End wrt OCP")) AddEntry(kOpenCircuitCommand, 7, 0);
    if (ChildSwitch(p, "Estandby wrt OCP")) AddEntry(kOpenCircuitCommand, 8, 1);
}

void Tcomarraytranslator::StopWhenStable(Tmethodparameter& p) {
    const double rate = p.Working.Value;
    AddEntry(kOpenCircuitCommand, 4,
             rate > kStableRateFloor ? platform::Round(static_cast<long double>(rate) * 1000) : 0);
}

void Tcomarraytranslator::RepeatInterval(Tmethodparameter& p) {
    const std::int64_t seconds = WholeValue(p);
    AddEntry(kOpenCircuitCommand, 1, seconds % 65536);
    AddEntry(kOpenCircuitCommand, 2, seconds / 65536);
    // The scans that fit into "Duration".
    AddEntry(kScanCount, 0,
             platform::Round(CheckedDivide(static_cast<long double>(state_.DurationMinutes) * 60,
                                           seconds + state_.SweepTime)));
}
