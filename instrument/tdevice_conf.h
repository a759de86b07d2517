#pragma once

#include <array>
#include <cstdint>
#include <string>

class TEnvoptionfile;

// The rules that turn volts, amperes and hertz into the instrument's DAC and ADC codes and
// back, for one channel. Every rule reads the bound record's model, options and calibration
// constants at the time of the call; nothing is cached. One per channel, owned by the
// channel object. GUI thread only.
//
// Codes are unsigned 16-bit unless a rule says otherwise. Rounding is to the nearest integer,
// halves to even. A code that does not fit its field throws platform::RangeError; only the
// rules that say so clamp. A current range index of 14 or more reaching a rule that reads the
// range's calibration gain throws platform::RangeError.
class Tdevice_conf {
public:
    // All flags and working values cleared, no record bound.
    Tdevice_conf();

    // Binds the channel's record; it must outlive this object. The rules throw
    // std::logic_error while no record is bound.
    void SetRecord(TEnvoptionfile& record) { record_ = &record; }

    // Set by the translator for the true-linear technique on an instrument with the LinScan
    // option: potentials are then coded with 8000 counts per volt.
    bool LinearScan() const { return linearScan_; }
    void SetLinearScan(bool on) { linearScan_ = on; }
    // Set by the translator from the method's HiSpeed mode; cancels the linear-scan coding.
    bool HiSpeed() const { return hiSpeed_; }
    void SetHiSpeed(bool on) { hiSpeed_ = on; }
    // Latest current (A) and potential (V) readings, written by the data manager during a
    // measurement and read back for its impedance points.
    long double LatestCurrent() const { return latestCurrent_; }
    void SetLatestCurrent(long double amperes) { latestCurrent_ = amperes; }
    long double LatestPotential() const { return latestPotential_; }
    void SetLatestPotential(long double volts) { latestPotential_ = volts; }
    // Set while a test or calibration step runs a method.
    bool TestRun() const { return testRun_; }
    void SetTestRun(bool on) { testRun_ = on; }
    // Toggled by the Pause action, cleared when a measurement starts.
    bool Paused() const { return paused_; }
    void SetPaused(bool on) { paused_ = on; }
    // Frequency in Hz of impedance point n, 1-based, n = 1..kMaxFrequencies; filled by the
    // translator. Throws platform::RangeError for n outside 1..kMaxFrequencies.
    static constexpr int kMaxFrequencies = 255;
    long double Frequency(int n) const;
    void SetFrequency(int n, long double hz);

    // Potential full-scale factor of the instrument: 1 for a plain instrument, larger for the
    // extended-range, E-doubler, plus, power and booster variants, divided by 50 with the
    // E50 module.
    long double PotentialScale() const;

    // --- Potential DAC (volts) ---
    // round(E * c + 32768); c are the DAC counts per volt of the model.
    std::uint16_t PotentialToDac(long double volts) const;
    // As PotentialToDac for level sequences: 150 counts per volt with the E doubler, and the
    // linear-scan coding does not apply.
    std::uint16_t LevelPotentialToDac(long double volts) const;
    // round(dE * c); a step of 0 counts becomes 1.
    std::uint16_t PotentialStepToDac(long double volts) const;
    // round(dE * c), the E50 factor applied: the counts a step makes before PotentialStepToDac
    // lifts 0 to 1. Throws platform::RangeError for a step beyond the 64-bit range.
    std::int64_t PotentialStepCounts(long double volts) const;
    // Volts of one count of a step as PotentialStepToDac codes it (1 / c, divided by 50 with
    // the E50 module): the least potential step the instrument makes.
    long double PotentialStepPerCount() const;
    // 32768 + round(E * c) for E > 0 (at most 32767 counts up), 32768 - round(-E * c)
    // otherwise (at most 32768 counts down).
    std::uint16_t PulsePotentialToDac(long double volts) const;
    // The potential the DAC really applies for E: round(E * c) / c; a result of magnitude
    // below 1e-6 V becomes +1e-6 V.
    long double QuantizePotential(long double volts) const;
    // (code - 32768) / c, with 150 counts per volt for the E doubler.
    long double DacToPotential(std::uint16_t code) const;
    // round(V * 65535 / a) with the model's AC full scale a times the program's ACfactor.
    std::uint16_t AcAmplitudeToCode(long double volts) const;
    // The AC full scale a of AcAmplitudeToCode in V, ACfactor included.
    long double AcFullScale() const;

    // --- Current DAC (range index 0 = 10 A ... 13 = 1 pA, amperes) ---
    // The current as a fraction x of the range's full scale, limited to +-4 full scales, times
    // the range gain, with 3000 counts per full scale (8000 on a Brisane or Mirlo). The full
    // scales are I_config::CurrentRangeFullScale: a type II booster in the program's current
    // record widens them, not one in this channel's record.
    std::uint16_t CurrentToDac(std::uint8_t range, long double amperes) const;
    // round(x * counts); a step of 0 counts becomes 1.
    std::uint16_t CurrentStepToDac(std::uint8_t range, long double amperes) const;
    // round(x * counts): the counts a current step makes before CurrentStepToDac lifts 0 to 1.
    std::int64_t CurrentStepCounts(std::uint8_t range, long double amperes) const;
    // Amperes of one count of a current step in a range (0..13): full scale / (gain * counts).
    long double CurrentStepPerCount(std::uint8_t range) const;
    // The counts QuantizeCurrent lifts a smaller step to: 1, or 2 on a Brisane or Mirlo.
    std::int64_t SmallestQuantizedCurrentCounts() const;
    // The current the DAC really applies; at least 1 count (2 on a Brisane or Mirlo), so a
    // negative current gives the smallest positive one. Range 0..13.
    long double QuantizeCurrent(std::uint8_t range, long double amperes) const;
    // Chooses the range for |I|, kept between highest and lowest (a higher index is a smaller
    // range), and codes I in it.
    void CurrentToDacAutoRange(std::uint8_t lowest, std::uint8_t highest, long double amperes,
                               std::uint16_t& code, std::uint8_t& range) const;
    // round(x * 65535) of an AC amplitude; a fraction above 1 full scale is taken as 1.
    std::uint16_t AcCurrentAmplitudeToCode(std::uint8_t range, long double amperes) const;
    // round(full scale * Z * 65535 / 2), clamped to 100..65535.
    std::uint16_t ResistanceToDac(std::uint8_t range, long double ohms) const;

    // --- ADC threshold codes: clamped to 0..65535 ---
    std::uint16_t PotentialToAdcCode(std::uint8_t gainSetting, long double volts) const;
    std::uint16_t PotentialRateToAdcCode(std::uint8_t gainSetting, long double volts) const;
    std::uint16_t CurrentToAdcCode(std::uint8_t range, long double amperes) const;
    std::uint16_t CurrentRateToAdcCode(std::uint8_t range, long double amperes) const;
    // A charge threshold in coulombs as ADC counts summed over samples of the given interval
    // (s), at most 2^31 - 1, split into its low and high 16 bits.
    void ChargeToAdcCount(std::uint8_t range, long double coulombs, long double interval,
                          std::uint16_t& low, std::uint16_t& high) const;
    // round(V * 65535 / 5) of an analog input threshold.
    std::uint16_t AnalogInputToCode(long double volts) const;
    // A power threshold in W as the instrument's offset-binary 32-bit product code, limited
    // to 0x10000000..0xF0000000.
    std::uint32_t PowerToCode(std::uint8_t gainSetting, std::uint8_t range,
                              long double watts) const;
    // Volts per ADC count of the potential input at a gain setting.
    long double PotentialPerCount(std::uint8_t gainSetting) const;
    // Amperes per ADC count of the current input in a range (0..13).
    long double CurrentPerCount(std::uint8_t range) const;

    // --- Measured values ---
    // A potential input reading v at a gain setting (the method's potential range) in volts.
    long double ScaleByGain(std::uint8_t gainSetting, long double value) const;
    // v * divisor / potential scale; inverts ScaleByGain apart from its offset term.
    long double UnscaleByGain(std::uint8_t gainSetting, long double value) const;

    // --- Limit codes of the options dialog and the translator's safety limits ---
    std::uint16_t MaxCEcurrentToCode(long double amperes) const;
    long double CodeToMaxCEcurrent(std::uint16_t code) const;
    std::uint16_t MaxPotentialToCode(long double volts) const;
    std::uint16_t MinPotentialToCode(long double volts) const;
    long double CodeToPotentialLimit(std::uint16_t code) const;
    std::uint16_t Ext1LimitToCode(long double volts) const;
    long double CodeToExt1Limit(std::uint16_t code) const;
    std::uint16_t CEOverloadToCode(long double volts) const;
    long double CodeToCEOverload(std::uint16_t code) const;
    // Multiples of the current range.
    std::uint16_t WEOverloadToCode(long double multiples) const;
    long double CodeToWEOverload(std::uint16_t code) const;
    std::uint16_t TemperatureLimitToCode(long double degrees) const;

    // The instrument designation written into result headers, e.g. "Torvane+BiStat+FRA".
    void GetDesignation(std::string& text) const;

private:
    enum class CountsRule { Standard, DacReadBack, Level };

    const TEnvoptionfile& Record() const;
    long double CountsPerVolt(CountsRule rule) const;
    bool LinearScanCoding() const { return linearScan_ && !hiSpeed_; }
    long double CoupledPotential(long double volts) const;
    long double CurrentFraction(std::uint8_t range, long double amperes) const;
    long double CurrentCountsPerFullScale() const;
    // The fraction of full scale below which QuantizeCurrent takes a step as this fraction.
    long double SmallestQuantizedFraction() const;
    long double EffectiveGainDivisor(std::uint8_t gainSetting) const;

    const TEnvoptionfile* record_ = nullptr;  // not owned; the channel's record
    bool linearScan_ = false;
    bool hiSpeed_ = false;
    long double latestCurrent_ = 0.0L;
    long double latestPotential_ = 0.0L;
    bool testRun_ = false;
    bool paused_ = false;
    std::array<long double, kMaxFrequencies> frequencies_{};
};
