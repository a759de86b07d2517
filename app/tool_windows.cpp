#include "app/tool_windows.h"

#include <utility>

IToolWindows::~IToolWindows() = default;

std::optional<ToolWindow> GenericAnalysisWindow(std::int32_t group, std::int32_t technique) {
    constexpr std::int32_t kLinearSweep = 0;
    constexpr std::int32_t kTransients = 2;
    constexpr std::int32_t kImpedance = 4;
    constexpr std::int32_t kNoiseTechnique = 3;
    if (group == kImpedance) return ToolWindow::EquivalentCircuit;
    if (group == kLinearSweep) return ToolWindow::CorrosionRate;
    if (group == kTransients)
        return technique == kNoiseTechnique ? ToolWindow::NoiseAnalysis : ToolWindow::LevelSearch;
    return std::nullopt;
}

void ToolWindowOpeners::SetOpener(ToolWindow window, std::function<void()> opener) {
    openers_.at(static_cast<std::size_t>(window)) = std::move(opener);
}

bool ToolWindowOpeners::Available(ToolWindow window) const {
    return static_cast<bool>(openers_.at(static_cast<std::size_t>(window)));
}

void ToolWindowOpeners::Open(ToolWindow window) {
    const auto& opener = openers_.at(static_cast<std::size_t>(window));
    if (opener) opener();
}
