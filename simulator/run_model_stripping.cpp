#include <algorithm>
#include <array>
#include <string>

#include "simulator/overload_status.h"
#include "simulator/run_model.h"
#include "simulator/run_model_codes.h"
#include "simulator/run_model_ramp.h"
#include "simulator/simulated_instrument.h"

// Potentiometric stripping: the deposition, then the time the potential spends in each bin of
// its window.

namespace simulator {

namespace layout = envoption_layout;
using namespace run_codes;

// Deposition at the start potential, then one point per bin of the window as the stripping
// current (or the open cell) drives the potential across it.
std::string RunModel::PlanStripping() {
    if (!method_.start || !method_.end || *method_.start == *method_.end)
        return "stripping without a window";
    Ramp deposition;
    deposition.start = *method_.start;
    deposition.count = 1;
    deposition.silent = true;
    deposition.intervalNs = std::max<std::uint64_t>(method_.depositionS, 1) * 1'000'000'000ull;
    ramps_.push_back(deposition);
    Ramp strip;
    strip.start = method_.strippingCode.value_or(kMidScale);
    strip.count = kStrippingBins;
    strip.control = method_.strippingCode ? Control::Current : Control::OpenCell;
    ramps_.push_back(strip);
    sampling_ = Sampling::Stripping;
    return {};
}

// Runs the stripping through the window in ticks and keeps, for each bin, the ticks spent in
// it and when the potential left it. Bins never reached keep 0 ticks and end with the run.
void RunModel::Strip(const Ramp& ramp) {
    const long double from = AppliedPotential(*method_.start);
    const long double to = AppliedPotential(*method_.end);
    const long double level = Level(ramp, ramp.start);
    binTicks_.assign(kStrippingBins, 0);
    binEndNs_.assign(kStrippingBins, 0);
    std::uint64_t t = 0;
    std::uint32_t bin = 0;
    const long double seconds = static_cast<long double>(kStrippingTickNs) * 1e-9L;
    while (bin < kStrippingBins && t < kLongestStrippingNs) {
        const long double e = Hold(ramp, level, seconds).potential;
        t += kStrippingTickNs;
        const long double share = (e - from) / (to - from);
        const auto reached = static_cast<std::uint32_t>(
            std::clamp(share * kStrippingBins, 0.0L, static_cast<long double>(kStrippingBins)));
        if (binTicks_[bin] < 65535) ++binTicks_[bin];
        for (; bin < reached; ++bin) binEndNs_[bin] = t;
    }
    for (; bin < kStrippingBins; ++bin) binEndNs_[bin] = t;
}

void RunModel::EmitStrippingBin() {
    const long double from = AppliedPotential(*method_.start);
    const long double to = AppliedPotential(*method_.end);
    const long double centre = from + (to - from) * (rampPoint_ + 0.5L) / kStrippingBins;
    std::array<std::uint8_t, 12> record{'D', kPointRecord};
    PutWord(record, 2, binTicks_[rampPoint_]);
    // The host reads the bin's potential directly and through the potential range's gain,
    // the electrode offset taken off: the inverse of both.
    PutWord(record, 4,
            PotentialWord(conf_.UnscaleByGain(
                method_.potentialRange,
                centre + record_.Get(layout::kElOffset) / record_.Get(layout::kElGain))));
    record[8] = method_.currentRange;
    record[10] = binTicks_[rampPoint_] == 65535 ? kCurrentOverloadBit : 0;
    instrument_.SendRunRecord(record);
    ++sent_;
    Advance(false);
}

}  // namespace simulator
