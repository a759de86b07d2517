#pragma once

#include <cstdint>

#include "parameters/instrument_facts.h"

class TEnvoptionfile;

// The parameter editor's view of one instrument record: its model flags and options, the
// largest potential it applies and the program's current-range full scales. Every answer
// reads the record at the time of the call, so a connect that derives new flags or an edit
// of the option word shows at once. The main window owns one, binds it to the active
// channel's record on every channel switch and installs it with SetActiveInstrumentFacts.
// While unbound its flags and potential are PlainInstrumentFacts'; the full scales follow the
// program's rule either way. GUI thread only.
class RecordInstrumentFacts : public IInstrumentFacts {
public:
    // record: not owned; must outlive the binding (nullptr unbinds).
    void Bind(const TEnvoptionfile* record) { record_ = record; }
    const TEnvoptionfile* Bound() const { return record_; }

    InstrumentFacts Facts() const override;
    long double MaxPotential() const override;
    // I_config::CurrentRangeFullScale: the booster factor of the program's current record,
    // the same for every channel.
    long double CurrentRangeFullScale(std::uint8_t range) const override;

private:
    const TEnvoptionfile* record_ = nullptr;
};
