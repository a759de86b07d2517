/*
 * Chooses the analysis window that fits a result and keeps one replaceable opener per window.
 * SetOpener fills a slot, Available tests it and Open runs it between the two optional hooks, with
 * the enum's value as the index into the array.
 */
#include "app/tool_windows.h"

#include <utility>

#include "instrument/technique_catalogue.h"

IToolWindows::~IToolWindows() = default;

std::optional<ToolWindow> GenericAnalysisWindow(std::int32_t group, std::int32_t technique) {
    using technique_catalogue::kElectrochemicalNoise;
    using technique_catalogue::kImpedance;
    using technique_catalogue::kLinearSweep;
    using technique_catalogue::kTransients;
    if (group == kImpedance) return ToolWindow::EquivalentCircuit;
    if (group == kLinearSweep) return ToolWindow::CorrosionRate;
    if (group == kTransients)
        return technique == kElectrochemicalNoise ? ToolWindow::NoiseAnalysis
                                                  : ToolWindow::LevelSearch;
    return std::nullopt;
}

void ToolWindowOpeners::SetOpener(ToolWindow window, std::function<void()> opener) {
    // Giving an empty function makes the window unavailable again. Count is no valid window: at()
    // throws std::out_of_range for it.
    openers_.at(static_cast<std::size_t>(window)) = std::move(opener);
}

bool ToolWindowOpeners::Available(ToolWindow window) const {
    return static_cast<bool>(openers_.at(static_cast<std::size_t>(window)));
}

void ToolWindowOpeners::Open(ToolWindow window) {
    const auto& opener = openers_.at(static_cast<std::size_t>(window));
    // Leaves before the hooks, so a window without an opener has no side effect.
    if (!opener) return;
    if (BeforeOpening) BeforeOpening();
    opener();
    if (AfterReturning) AfterReturning();
}
