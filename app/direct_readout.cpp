#include "app/direct_readout.h"

#include "data/tdatacalc.h"
#include "instrument/value_text.h"
#include "platform/byte_order.h"

StatusIndicators DecodeStatusBits(std::uint8_t status, bool hasBooster) {
    const auto bit = [status](std::uint8_t mask) { return (status & mask) != 0; };
    StatusIndicators shown;
    shown.potentialOverload = bit(0x20);
    shown.currentOverload = bit(0x04);
    shown.externalOverload = bit(0x10);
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

DirectSample IdleSampleOf(std::span<const std::uint8_t, 16> raw) {
    DirectSample sample;
    sample.currentWord = platform::ReadU16Le(&raw[0]);
    sample.secondWord = platform::ReadU16Le(&raw[2]);
    sample.currentGain = raw[4];
    sample.secondGain = raw[5];
    sample.currentRange = raw[6];
    sample.secondRange = raw[7];
    sample.status = raw[8];
    return sample;
}

DirectReadings ComputeReadings(const DirectSample& sample, const Tdatacalc& calc,
                               const BiStatReadoutInputs& biStat, BiStatPotentialRule rule) {
    DirectReadings shown;
    shown.i = I_config::CurrentReadout(
        calc.RawToCurrent(sample.currentWord, sample.currentRange, sample.currentGain));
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
    if (biStat.scanning)
        second = rule == BiStatPotentialRule::Difference
                     ? biStat.potentialV - biStat.biStatPotentialV
                     : biStat.biStatPotentialV + biStat.potentialV;
    shown.biStatE = I_config::PotentialReadout(second);
    return shown;
}
