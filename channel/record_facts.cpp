/*
 * Turns the bound instrument record into the answers the parameter editor asks for, mixing flags
 * derived earlier with questions put to the record itself, and falls back on the plain facts when
 * no record is bound.
 */
#include "channel/record_facts.h"

#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"

InstrumentFacts RecordInstrumentFacts::Facts() const {
    // Has to come before the Flags() call below, which would dereference the null record.
    if (record_ == nullptr) return PlainInstrumentFacts().Facts();
    const DerivedFlags& flags = record_->Flags();
    InstrumentFacts facts;
    facts.Brisane = flags.IsBrisane;
    facts.Mirlo = flags.IsMirlo;
    facts.Dunmere = flags.IsDunmere;
    facts.BrisanePlus = record_->IsBrisanePlus();
    facts.BrisanePlusTypeII = record_->IsBrisanePlusTypeII();
    // Instrument option bit 13 on a Brisane: the extended current ranges.
    facts.BrisaneExtendedCurrent = flags.IsBrisaneHigh;
    facts.HighSensitivity = flags.HasHiSens;
    facts.Booster = record_->HasBooster();
    facts.Tessel32 = record_->HasTessel32();
    facts.ExtendedRange = record_->HasExtendedRange();
    facts.E50Module = record_->HasE50Module();
    facts.PowerEdition = flags.PowerEdition;
    return facts;
}

long double RecordInstrumentFacts::MaxPotential() const {
    return record_ != nullptr ? record_->MaxPotential() : PlainInstrumentFacts().MaxPotential();
}

long double RecordInstrumentFacts::CurrentRangeFullScale(std::uint8_t range) const {
    // Takes nothing from record_, so it needs no null test; range is passed on unchecked.
    return I_config::CurrentRangeFullScale(range);
}
