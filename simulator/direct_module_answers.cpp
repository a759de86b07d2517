// What the 32-electrode module answers: each electrode's current where the module holds it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/byte_order.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/electrode_module.h"
#include "simulator/overload_status.h"
#include "simulator/run_model.h"

namespace simulator {

namespace {

// The block's words: three units' worth, of which the simulated module fills the first.
constexpr std::size_t kModuleBlockWords = 96;
// The host reads a module word as this range (1 mA) at gain stage 0 and scales it by the
// module's range.
constexpr std::uint8_t kModuleWordRange = 4;
constexpr long double kModuleWordFullScaleA = 1e-3L;

}  // namespace

long double DirectAnswers::ElectrodeCurrent(std::size_t electrode) const {
    const std::optional<CellModel> load = Load();
    return load ? ElectrodeCurrent(electrode, *load, CellPotential()) : 0.0L;
}

long double DirectAnswers::ElectrodeCurrent(std::size_t electrode, const CellModel& load,
                                            long double workingV) const {
    return SettledCurrent(module_.ElectrodeCell(electrode).value_or(load),
                          module_.ElectrodePotential(electrode, workingV));
}

std::uint16_t DirectAnswers::ModuleWord(long double amperes) const {
    bool beyondSpan = false;
    return SaturatedWord(model_.MeanCurrentWord(kModuleWordRange, amperes * kModuleWordFullScaleA /
                                                                      module_.FullScale()),
                         beyondSpan);
}

std::vector<std::uint8_t> DirectAnswers::ModuleBlock() const {
    std::vector<std::uint8_t> block(2 * kModuleBlockWords);
    const std::uint16_t noCurrent = ModuleWord(0.0L);
    // The load and the working electrode's potential are the same for every electrode; under
    // current control the potential of a cell that is no plain circuit is itself a simulation.
    const std::optional<CellModel> load = Load();
    const long double workingV = load ? CellPotential() : 0.0L;
    for (std::size_t k = 0; k < kModuleBlockWords; ++k)
        platform::WriteU16Le(&block[2 * k],
                             load && k < ElectrodeModule::kElectrodes
                                 ? ModuleWord(ElectrodeCurrent(k + 1, *load, workingV))
                                 : noCurrent);
    return block;
}

}  // namespace simulator
