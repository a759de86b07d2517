#pragma once

#include <cstdint>

// What the parameter editor needs to know of the active channel's instrument, as plain values.
// The instrument link's record and conversion rules live above this folder, so the channel
// layer implements IInstrumentFacts over them (RecordInstrumentFacts), the main window sets
// the active channel's, and tests use a fake. GUI thread only.

// Model flags and fitted options of an instrument.
struct InstrumentFacts {
    bool Brisane = false;  // also set for every Mirlo
    bool Mirlo = false;
    bool Dunmere = false;
    bool BrisanePlus = false;
    bool BrisanePlusTypeII = false;
    bool BrisaneExtendedCurrent = false;  // option bit 13 on a Brisane
    bool HighSensitivity = false;
    bool Booster = false;
    bool Tessel32 = false;  // the 32-electrode module
    bool ExtendedRange = false;
    bool E50Module = false;         // divides potentials by 50
    std::uint8_t PowerEdition = 0;  // 0 none, 1..3

    bool operator==(const InstrumentFacts&) const = default;
};

class IInstrumentFacts {
public:
    virtual ~IInstrumentFacts();
    virtual InstrumentFacts Facts() const = 0;
    // Largest potential magnitude in V the instrument applies, margin included.
    virtual long double MaxPotential() const = 0;
    // Full-scale current in A of current range index `range` (0 = 10 A, each further index a
    // decade lower).
    virtual long double CurrentRangeFullScale(std::uint8_t range) const = 0;
};

// An instrument without any option: 10 / 10^r A for ranges 1..13, 10 A for 0 and above 13,
// and a maximum potential of 10 V. Stands in while no instrument is set.
class PlainInstrumentFacts : public IInstrumentFacts {
public:
    InstrumentFacts Facts() const override;
    long double MaxPotential() const override;
    long double CurrentRangeFullScale(std::uint8_t range) const override;
};

// The active channel's instrument, as the main window last set it; PlainInstrumentFacts while
// none is set. The object set is not owned and must stay alive until it is replaced or
// cleared with nullptr (tests clear it in TearDown).
const IInstrumentFacts& ActiveInstrumentFacts();
void SetActiveInstrumentFacts(const IInstrumentFacts* facts);
