/*
 * Subtracts two table potentials: base 0 (NHE) and actual 3 (Ag/AgCl sat KCl) give 0 - 0.1988 =
 * -0.1988 V.
 */
#include "parameters/data_option_rules.h"

namespace {

long double PotentialOf(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(kReferenceElectrodePotentials.size()))
        return 0;
    return kReferenceElectrodePotentials[static_cast<std::size_t>(index)];
}

}  // namespace

long double ReferenceOffset(std::int32_t baseIndex, std::int32_t actualIndex) {
    return PotentialOf(baseIndex) - PotentialOf(actualIndex);
}
