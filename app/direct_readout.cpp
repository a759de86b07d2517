/*
 * Turns raw instrument words into the texts and indicator states of the direct page. A sample
 * comes from a live query or from the latest idle record; both fill the same DirectSample, which
 * ComputeReadings converts with the channel's calculator and then formats. Status bits are decoded
 * apart from the readings, and no state is kept between calls.
 */
#include "app/direct_readout.h"

#include <array>

#include "data/tdatacalc.h"
#include "instrument/point_record.h"
#include "instrument/qvb_direct.h"
#include "instrument/value_text.h"

StatusIndicators DecodeStatusBits(std::uint8_t status, bool hasBooster) {
    const auto bit = [status](std::uint8_t mask) { return (status & mask) != 0; };
    StatusIndicators shown;
    shown.potentialOverload = bit(0x20);
    shown.currentOverload = bit(0x04);
    shown.externalOverload = bit(0x10);
    // The booster reuses bits already read above: 0x14 lights currentOverload and externalOverload
    // as well as the booster's overload and analogInput.
    if (hasBooster) {
        StatusIndicators::Booster booster;
        booster.emax = bit(0x01);
        booster.emin = bit(0x02);
        booster.overload = bit(0x04);
        booster.oscillation = bit(0x08);
        booster.analogInput = bit(0x10);
        booster.temperature = bit(0x40);
        booster.eButton = bit(0x80);
        shown.booster = booster;
    }
    return shown;
}

bool QueryDirectSample(TQVBdirectcontrol& direct, DirectSample& sample) {
    std::uint16_t potential = 0;
    std::uint16_t current = 0;
    // The query's range bytes: current gain, second gain, current range, second range.
    std::array<std::uint8_t, 4> ranges{};
    // Sample fills locals, so a failed query leaves the caller's sample as it was.
    if (!direct.Sample(potential, current, ranges)) return false;
    sample.currentWord = current;
    // The status field is not written here and keeps the caller's value.
    sample.secondWord = potential;
    sample.currentGain = ranges[0];
    sample.secondGain = ranges[1];
    sample.currentRange = ranges[2];
    sample.secondRange = ranges[3];
    return true;
}

DirectSample IdleSampleOf(const PointRecord& latest) {
    DirectSample sample;
    sample.currentWord = latest.firstWord;
    sample.secondWord = latest.secondWord;
    sample.currentGain = latest.currentGain;
    sample.secondGain = latest.secondGain;
    sample.currentRange = latest.currentRange;
    sample.secondRange = latest.secondRange;
    sample.status = latest.status;
    return sample;
}

DirectReadings ComputeReadings(const DirectSample& sample, const Tdatacalc& calc,
                               const BiStatReadoutInputs& biStat, BiStatPotentialRule rule) {
    DirectReadings shown;
    shown.i = I_config::CurrentReadout(
        calc.RawToCurrent(sample.currentWord, sample.currentRange, sample.currentGain));
    // Without the sheet the second word is a potential, converted with its gain alone; secondRange
    // is not used.
    if (!biStat.sheetVisible) {
        shown.e =
            I_config::PotentialReadout(calc.RawToPotential(sample.secondWord, sample.secondGain));
        return shown;
    }
    // With BiStat the second word is the second electrode's current, so the potentials shown
    // are the ones set.
    shown.biStatI = I_config::CurrentReadout(
        calc.RawToWE2Current(sample.secondWord, sample.secondRange, sample.secondGain));
    shown.e = I_config::PotentialReadout(biStat.potentialV);
    long double second = biStat.biStatPotentialV;
    // With 0.5 V in the main edit and 0.2 V in the second, Difference shows 0.3 V and Sum 0.7 V;
    // when not scanning, 0.2 V is shown as typed.
    if (biStat.scanning)
        second = rule == BiStatPotentialRule::Difference
                     ? biStat.potentialV - biStat.biStatPotentialV
                     : biStat.biStatPotentialV + biStat.potentialV;
    shown.biStatE = I_config::PotentialReadout(second);
    return shown;
}
