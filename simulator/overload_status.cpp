/*
 * Turns one reading into the overload bits of a status byte, and a computed ADC value into a
 * 16-bit word with a flag for cutting.
 */
#include "simulator/overload_status.h"

#include <algorithm>
#include <cmath>

#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "platform/rounding.h"

namespace simulator {

namespace {

namespace layout = envoption_layout;

// True when magnitude lies beyond limit, or is no number.
bool Beyond(long double magnitude, long double limit) { return !(magnitude <= limit); }

}  // namespace

std::uint8_t OverloadBits(const Tdevice_conf& conf, const TEnvoptionfile& record,
                          const OverloadInputs& reading) {
    // The code gives a multiple of the range's full scale: a multiple of 2 on range 0 (10 A) puts
    // the limit at 20 A.
    const long double currentLimit = conf.CodeToWEOverload(record.Get(layout::kWeOverloadCode)) *
                                     I_config::CurrentRangeFullScale(reading.range, record);
    const long double potentialLimit = conf.CodeToCEOverload(record.Get(layout::kCeOverloadCode));
    const long double externalLimit = conf.CodeToExt1Limit(record.Get(layout::kExt1ThresholdCode));
    std::uint8_t bits = 0;
    if (Beyond(std::fabs(reading.amperes), currentLimit)) bits |= kCurrentOverloadBit;
    if (Beyond(std::fabs(reading.volts), potentialLimit)) bits |= kPotentialOverloadBit;
    // Compared with its sign, so a negative input stays below a positive threshold.
    if (Beyond(reading.externalV, externalLimit)) bits |= kExternalOverloadBit;
    return bits;
}

std::uint16_t SaturatedWord(long double word, bool& overload) {
    overload = !(word >= 0.0L && word <= 65535.0L);
    // std::clamp would pass NaN on to the rounding, so it becomes 0 first; 70000 becomes 65535,
    // and -3 becomes 0.
    const long double within = std::isnan(word) ? 0.0L : std::clamp(word, 0.0L, 65535.0L);
    return static_cast<std::uint16_t>(platform::Round(within));
}

}  // namespace simulator
