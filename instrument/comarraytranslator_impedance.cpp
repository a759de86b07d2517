// The AC parameters of impedance and AC techniques: amplitude, a single frequency, the
// frequency list with its optional thinning below 91 Hz and the analyser's fixed gains. The
// frequencies also go into the device configuration's list, which the data side reads back
// for each impedance point.

#include <cstdint>

#include "instrument/comarraytranslator.h"
#include "instrument/i_config.h"
#include "instrument/method_array_codes.h"
#include "instrument/method_set_values.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"

using method_set_values::CellName;
using method_set_values::ChildFloat;
using method_set_values::ChildInteger;
using method_set_values::ChildSwitch;

namespace {

// With the filter on, frequencies up to this one are kept only when they are decades; 91 Hz
// itself is not above it.
constexpr long double kFilterLimit = 91.0L;

}  // namespace

void Tcomarraytranslator::AcAmplitude(Tmethodparameter& p) {
    AddEntry(p.Working.Id, 0, deviceConf_.AcAmplitudeToCode(p.Working.Value));
}

void Tcomarraytranslator::SingleFrequency(Tmethodparameter& p) {
    WriteFrequency(static_cast<std::uint8_t>(p.Working.Id), 0, p.Working.Value);
    deviceConf_.SetFrequency(1, p.Working.Value);
}

void Tcomarraytranslator::FixedGains(Tmethodparameter& p) {
    const std::int32_t id = p.Working.Id;
    if (!p.Working.Flag) {
        AddEntry(id, 0, 0);
        return;
    }
    AddEntry(id, 0, 1);
    AddEntry(id, 1, ChildInteger(p, "Xgain"));
    AddEntry(id, 2, ChildInteger(p, "Ygain"));
    AddEntry(id, 3, ChildSwitch(p, "Xgain8") ? 1 : 0);
    AddEntry(id, 4, ChildSwitch(p, "Ygain8") ? 1 : 0);
    AddEntry(id, 5, ChildSwitch(p, "FastPGA") ? 1 : 0);
}

void Tcomarraytranslator::FrequencyList(Tmethodparameter& p) {
    const std::int32_t rows = ListRows(p);
    auto retained = [&](long double hz) {
        return !state_.FrequencyFilter || hz > kFilterLimit || IsDecade(hz);
    };
    std::int64_t kept = 0;
    for (std::int32_t i = 1; i <= rows; ++i)
        if (retained(ChildFloat(p, CellName("freq", i)))) ++kept;
    AddEntry(method_array::kFrequencyCount, 0, kept);

    // Entry k of the device configuration's list labels the k-th point the instrument
    // measures, so it holds the k-th retained frequency, not the k-th row.
    std::int32_t k = 0;
    for (std::int32_t i = 1; i <= rows; ++i) {
        const long double hz = ChildFloat(p, CellName("freq", i));
        if (!retained(hz)) continue;
        ++k;
        deviceConf_.SetFrequency(k, hz);
        std::uint16_t mantissa = 0;
        std::uint16_t exponent = 0;
        I_config::FrequencyToCode(mantissa, exponent, hz);
        AddEntry(method_array::kFrequencyMantissa, k, mantissa);
        AddEntry(method_array::kFrequencyExponent, k, exponent);
        const long double amplitude = ChildFloat(p, CellName("amp", i));
        AddEntry(method_array::kFrequencyAmplitude, k,
                 state_.CurrentControlled
                     ? deviceConf_.AcCurrentAmplitudeToCode(state_.CurrentRange, amplitude)
                     : deviceConf_.AcAmplitudeToCode(amplitude));
    }
}

void Tcomarraytranslator::WriteFrequency(std::uint8_t command, std::int32_t argument,
                                         long double hz) {
    // The exponent word's high byte belongs to the caller and is sent as 0.
    std::uint16_t mantissa = 0;
    std::uint16_t exponent = 0;
    I_config::FrequencyToCode(mantissa, exponent, hz);
    AddEntry(command, argument, mantissa);
    AddEntry(command, argument + 1, exponent);
}
