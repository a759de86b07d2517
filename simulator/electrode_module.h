#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "simulator/cell_models.h"

namespace simulator {

// The 32-electrode module of the simulated instrument: the range, offset mode and offsets the
// host sets, and where each electrode stands. Its electrodes sit in the cell beside the working
// electrode, each the twin of the load on the electrodes unless a test gives it a cell of its
// own. An electrode stands at its offset from the working electrode's potential (the offset
// mode "versus the working-electrode base", in which the module starts), or at its offset
// against the reference. The mode byte is read as the host's module window sends it: 1 versus
// the reference, 0 versus the working-electrode base. The module starts on its most sensitive
// range, 1 nA, where that window starts, with every offset 0 V. Owned by the direct answers of
// one simulated instrument; GUI thread only.
class ElectrodeModule {
public:
    static constexpr std::size_t kElectrodes = 32;
    // The module's ranges: 0 1 mA .. 6 1 nA in decades.
    static constexpr std::uint8_t kMostSensitiveRange = 6;

    // --- What the instrument's commands do ---
    // A range beyond the most sensitive is taken as it.
    void SetRange(std::uint8_t range);
    void SetOffsetMode(std::uint8_t mode) { versusReference_ = mode == 1; }
    // channel 1..32, 0 for all 32 (a higher channel is ignored); the code is
    // round((V + 2.048) * 16000).
    void SetOffset(std::uint16_t channel, std::uint16_t code);

    // --- What a test sets ---
    // Electrode 1..32 in a cell of its own; std::nullopt makes it the load's twin again. Throws
    // std::out_of_range for another electrode.
    void SetElectrodeCell(std::size_t electrode, std::optional<CellModel> cell);

    // --- What the electrodes see ---
    std::uint8_t Range() const { return range_; }
    // Amperes of the range's full scale.
    long double FullScale() const;
    // Electrode 1..32's own cell, if a test gave it one.
    const std::optional<CellModel>& ElectrodeCell(std::size_t electrode) const;
    // Volts of electrode 1..32 against the reference while the working electrode stands at
    // workingV.
    long double ElectrodePotential(std::size_t electrode, long double workingV) const;

private:
    std::uint8_t range_ = kMostSensitiveRange;
    bool versusReference_ = false;
    std::array<std::uint16_t, kElectrodes> offsetCodes_ = [] {
        std::array<std::uint16_t, kElectrodes> codes{};
        codes.fill(32768);  // 0 V
        return codes;
    }();
    std::array<std::optional<CellModel>, kElectrodes> cells_;
};

}  // namespace simulator
