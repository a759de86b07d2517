#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "instrument/i_config.h"
#include "platform/byte_order.h"
#include "platform/rounding.h"
#include "simulator/run_model.h"
#include "simulator/run_model_codes.h"
#include "simulator/run_model_ramp.h"
#include "simulator/simulated_instrument.h"

// Impedance: a block of summed samples per frequency at each DC level, and the AC blocks of
// AC voltammetry and detection.

namespace simulator {

namespace layout = envoption_layout;
using namespace run_codes;

// The DC levels the frequency list runs at: the start, or each step of a scan from the start
// to the end, potentials or currents as the technique says.
std::string RunModel::PlanImpedance() {
    const DecodedMethod& m = method_;
    if (m.frequencies.empty()) return "impedance method without frequencies";
    const bool scan =
        m.technique == kPotentialScanImpedance || m.technique == kCurrentScanImpedance;
    Ramp ramp;
    ramp.start = m.start.value_or(kMidScale);
    ramp.count = 1;
    ramp.control = m.technique == kConstantCurrentImpedance || m.technique == kCurrentScanImpedance
                       ? Control::Current
                       : Control::Potential;
    if (scan && m.end && m.step > 0) {
        const std::int32_t distance = *m.end - ramp.start;
        ramp.step = (distance >= 0 ? 1 : -1) * m.step;
        ramp.count = static_cast<std::uint32_t>(std::abs(distance) / m.step + 1);
    }
    ramps_.push_back(ramp);
    return {};
}

// One frequency of the list at the DC level of the running ramp: the cell holds the level
// through the block's time, then answers the excitation by its impedance about where it
// stands.
void RunModel::EmitImpedance() {
    const Ramp& ramp = ramps_[ramp_];
    const DecodedMethod::Frequency& entry = method_.frequencies[frequency_];
    const std::int32_t code = ramp.start + static_cast<std::int32_t>(rampPoint_) * ramp.step;
    const CellReading& dc =
        Hold(ramp, Level(ramp, code), static_cast<long double>(pointNs_) * 1e-9L);
    const bool scan =
        method_.technique == kPotentialScanImpedance || method_.technique == kCurrentScanImpedance;
    if (scan && frequency_ == 0) {
        std::vector<std::uint8_t> level(4);
        level[0] = 'D';
        level[1] = kLevelRecord;
        PutWord(level, 2, static_cast<std::uint16_t>(code));
        instrument_.SendRunRecord(level);
    }
    SendAcBlock(entry, dc, ramp.control != Control::Potential);
    if (++frequency_ < method_.frequencies.size()) {
        pointNs_ = PointIntervalNs();
        dueNs_ += pointNs_;
        return;
    }
    frequency_ = 0;
    Advance(false);
}

// A block of 32 summed sample pairs over one period of the entry's frequency: the DC reading
// plus the steady answer to the excitation, e(k) = Re(E e^(j theta k)) and i(k) =
// Re(I e^(j theta k)) with I = E / Z, or, when the current is excited, E = I Z.
void RunModel::SendAcBlock(const DecodedMethod::Frequency& entry, const CellReading& dc,
                           bool currentExcited) {
    const long double f = DecodedMethod::FrequencyOf(entry);
    const std::uint8_t range = method_.currentRange;
    const std::complex<long double> z = cellState_->SmallSignalImpedance(f);
    // The inverses of AcAmplitudeToCode and AcCurrentAmplitudeToCode.
    std::complex<long double> potential;
    std::complex<long double> current;
    if (currentExcited) {
        current = entry.amplitude * I_config::CurrentRangeFullScale(range) / 65535.0L;
        potential = current * z;
    } else {
        potential = entry.amplitude * conf_.AcFullScale() / 65535.0L;
        current = potential / z;
    }

    // Sample period t1 * t3 * 125 ns; t3 stretches periods beyond the 16-bit t1.
    const long double ticks = 1.0L / (f * kSamples) / kTickS;
    const std::uint16_t t3 =
        static_cast<std::uint16_t>(std::clamp(std::ceil(ticks / 65535.0L), 1.0L, 65535.0L));
    const std::uint16_t t1 = static_cast<std::uint16_t>(
        std::clamp(platform::Round(ticks / t3), std::int64_t{1}, std::int64_t{65535}));

    std::vector<std::uint8_t> record(2 + 14 + 16 + kSamples * 8);
    record[0] = 'D';
    record[1] = kImpedanceRecord;
    std::size_t at = PutWord(record, 2, kSamples);
    at = PutWord(record, at, acquisitions_);
    at = PutWord(record, at, t1);
    at = PutWord(record, at, 0);
    at = PutWord(record, at, t3);
    at += 4;  // two words the host does not read
    // The point record part: gain stages 0, the current range, no detector or filter bits.
    const std::size_t raw = at;
    record[raw + 6] = range;
    at += 16;
    const long double theta = 2 * std::numbers::pi_v<long double> / kSamples;
    const auto sum = [&](long double word) {
        return static_cast<std::uint32_t>(
            static_cast<std::int32_t>(platform::Round(word * acquisitions_)));
    };
    for (std::size_t k = 0; k < kSamples; ++k) {
        const long double c = std::cos(theta * k);
        const long double s = std::sin(theta * k);
        const long double e = dc.potential + potential.real() * c - potential.imag() * s;
        const long double i = dc.current + current.real() * c - current.imag() * s;
        platform::WriteU32Le(&record[at], sum(MeanCurrentWord(range, i)));
        platform::WriteU32Le(&record[at + 4], sum(MeanPotentialWord(e)));
        at += 8;
    }
    instrument_.SendRunRecord(record);
    ++sent_;
}

}  // namespace simulator
