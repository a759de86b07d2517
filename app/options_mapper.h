#pragma once

#include <cstdint>

class TEnvoptionfile;
class Tdevice_conf;

// The instrument options dialog's values: the public-options block of an instrument record
// and the two program-wide settings it shows, as plain values one per control. Filled from the
// record and written back into it; a value goes back only when it differs from the last fill,
// so opening and closing without changes leaves the record byte for byte as it was, and bits
// no control owns are never touched. GUI thread only.

struct ProgramWideOptions {
    bool inches = false;       // corrosion rates in mpy instead of mm/yr
    long double acFactor = 1;  // multiplier of the AC amplitude full scale
    bool operator==(const ProgramWideOptions&) const = default;
};

struct OptionsView {
    // The option word's bits.
    bool hz60 = false;
    bool audioOff = false;
    bool edoubler = false;
    bool brisanePlus = false;
    bool acInput = false;
    bool extendedRange = false;
    bool booster = false;           // "KelvoBoost"
    std::int32_t boosterRange = 0;  // 0 "40A", 1 "20A"
    bool tessel32 = false;
    bool type2 = false;  // the BrisanePlus variant
    bool brisane8V = false;
    bool e50 = false;
    bool fastScan = false;
    bool boosterType2 = false;       // stored only together with "KelvoBoost"
    std::int32_t tessel32Units = 0;  // item 0..7 ("1".."8")
    bool autoChargeCalc = false;
    bool mea = false;
    ProgramWideOptions program;
    long double underloadPercent = 0;
    long double maxCeCurrent = 0;  // A
    long double maxPotential = 0;  // V
    long double ext1Limit = 0;     // V
    long double ceOverload = 0;    // V
    long double weOverload = 0;    // multiples of the current range
    // The disconnect word's bits.
    bool disconnectAtCompliance = false;  // three bits shown and written as one
    bool disconnectAtCurrentOverload = false;
    bool disconnectAtExt1 = false;
    bool disconnectAtEovl = false;
    bool disconnectAtTemperature = false;
    std::int32_t maxRepeats = 0;
    std::int32_t maxGainChanges = 0;
    long double maxValidAmplitude = 0;  // V
    long double stabilisationTime = 0;  // s
    long double stabilisationCycles = 0;
    long double dcAcqTime = 0;        // s
    long double acquisitionTime = 0;  // s
    long double acquisitionCycles = 0;

    bool operator==(const OptionsView&) const = default;
};

// The record's values as the dialog shows them (conf converts the codes).
OptionsView ReadOptionsView(const TEnvoptionfile& record, const Tdevice_conf& conf,
                            const ProgramWideOptions& program);

// Writes the values of `edited` that differ from `filled` into the record and program.
// Throws platform::RangeError when a changed value's code does not fit its word; the fields
// written before it keep their new values.
void WriteOptionsView(const OptionsView& edited, const OptionsView& filled, TEnvoptionfile& record,
                      const Tdevice_conf& conf, ProgramWideOptions& program);

// What closing and "Set default" send to the instrument.
class IOptionsInstrument {
public:
    virtual ~IOptionsInstrument() = default;
    // The public-options block and the record's new checksum go to the instrument.
    virtual void SynchronizePublicOptions() = 0;
    virtual void SetBoosterDefault() = 0;
    virtual void WriteFactoryOptions() = 0;
};

// Closing the dialog: the changed values written back, the instrument synchronised and, when
// "KelvoBoost" is checked, the booster set to its defaults.
void CloseOptions(const OptionsView& edited, const OptionsView& filled, TEnvoptionfile& record,
                  const Tdevice_conf& conf, ProgramWideOptions& program,
                  IOptionsInstrument& instrument);

// "Set default": the record's public and factory options take their defaults and the factory
// block goes to the instrument; returns the new fill.
OptionsView SetDefaultOptions(TEnvoptionfile& record, const Tdevice_conf& conf,
                              const ProgramWideOptions& program, IOptionsInstrument& instrument);
