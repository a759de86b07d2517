/*
 * Keeps what the host sets for the electrodes and works out a full-scale current and each
 * electrode's potential from it. Offsets stay as raw codes until a potential is asked for, so a
 * change of offset mode applies at once to those already set. Command setters clamp or ignore bad
 * values, while calls that name an electrode throw.
 */
#include "simulator/electrode_module.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace simulator {

namespace {

constexpr long double kRangeZeroFullScaleA = 1e-3L;  // 1 mA
// The offset code of the host: round((V + 2.048) * 16000).
constexpr long double kOffsetCodesPerVolt = 16000;
constexpr long double kOffsetZeroV = 2.048L;

std::size_t IndexOf(std::size_t electrode) {
    if (electrode < 1 || electrode > ElectrodeModule::kElectrodes)
        throw std::out_of_range("module electrode " + std::to_string(electrode) + " (1 to " +
                                std::to_string(ElectrodeModule::kElectrodes) + ")");
    return electrode - 1;
}

}  // namespace

void ElectrodeModule::SetRange(std::uint8_t range) {
    range_ = std::min(range, kMostSensitiveRange);
}

void ElectrodeModule::SetOffset(std::uint16_t channel, std::uint16_t code) {
    // Zero is handled first, so the subtraction below cannot wrap.
    if (channel == 0)
        offsetCodes_.fill(code);
    else if (channel <= kElectrodes)
        offsetCodes_[channel - 1u] = code;
}

void ElectrodeModule::SetElectrodeCell(std::size_t electrode, std::optional<CellModel> cell) {
    cells_[IndexOf(electrode)] = std::move(cell);
}

long double ElectrodeModule::FullScale() const {
    return kRangeZeroFullScaleA / std::pow(10.0L, range_);
}

const std::optional<CellModel>& ElectrodeModule::ElectrodeCell(std::size_t electrode) const {
    return cells_[IndexOf(electrode)];
}

long double ElectrodeModule::ElectrodePotential(std::size_t electrode, long double workingV) const {
    // Code 48768 gives 3.048 - 2.048 = 1 V; with workingV at 0.5 that is 1.5 V, or 1 V versus the
    // reference.
    const long double offsetV =
        offsetCodes_[IndexOf(electrode)] / kOffsetCodesPerVolt - kOffsetZeroV;
    return versusReference_ ? offsetV : workingV + offsetV;
}

}  // namespace simulator
