/*
 * Holds one unowned pointer to the current instrument and hands out a static plain instrument
 * while it is null, so clearing the pointer still leaves callers a usable reference.
 */
#include "parameters/instrument_facts.h"

#include <cmath>

namespace {

const IInstrumentFacts* activeFacts = nullptr;

}  // namespace

IInstrumentFacts::~IInstrumentFacts() = default;

InstrumentFacts PlainInstrumentFacts::Facts() const { return {}; }

long double PlainInstrumentFacts::MaxPotential() const { return 10; }

long double PlainInstrumentFacts::CurrentRangeFullScale(std::uint8_t range) const {
    if (range == 0 || range > 13) return 10;
    // Range 3 gives 10 / 1000 = 0.01 A.
    return 10 / std::pow(10.0L, range);
}

const IInstrumentFacts& ActiveInstrumentFacts() {
    static const PlainInstrumentFacts plain;
    return activeFacts != nullptr ? *activeFacts : plain;
}

void SetActiveInstrumentFacts(const IInstrumentFacts* facts) { activeFacts = facts; }
