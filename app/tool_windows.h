#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

// The windows other parts of the program bring to the main window's commands: the instrument
// tool windows, the analysis windows, the service windows and the stored-method chooser. Each
// command opens its window through here; until a window's opener is filled in, its command
// stays disabled whatever its rule says. GUI thread only.
enum class ToolWindow : std::size_t {
    Options,
    DeviceMaintenance,
    RestoreDevice,
    PulseGenerator,
    MultiTessel32,
    CurrentInterrupt,
    ServiceForm,
    ProductionTest,
    PerformanceTest,
    VerificationTest,
    TestMethodChooser,
    EquivalentCircuit,
    SpectralAnalysis,
    CorrosionRate,
    PeakSearch,
    ManualPeaks,
    NoiseAnalysis,
    LevelSearch,
    SolarCell,
    Electrolysis,
    CurveFit,
    EditData,
    SubtractOhmicDrop,
    CvPlots,
    SetPhase,
    Count
};

class IToolWindows {
public:
    virtual ~IToolWindows();
    // The window can be opened.
    virtual bool Available(ToolWindow window) const = 0;
    // Opens the window for the active channel; nothing when it is not available.
    virtual void Open(ToolWindow window) = 0;
};

// The openers, one per window, filled in by the parts that bring the windows.
class ToolWindowOpeners : public IToolWindows {
public:
    void SetOpener(ToolWindow window, std::function<void()> opener);
    bool Available(ToolWindow window) const override;
    void Open(ToolWindow window) override;
    // Run around every opener: before it, and when it returns (a modal window has closed by
    // then), so that the main window can show what the window left behind.
    std::function<void()> BeforeOpening;
    std::function<void()> AfterReturning;

private:
    std::array<std::function<void()>, static_cast<std::size_t>(ToolWindow::Count)> openers_;
};

// "Analysis": the window of the current result's group and technique: the equivalent circuit
// for impedance, the corrosion rate for a linear sweep, the noise analysis for an
// electrochemical-noise transient and the level search for the other transients; none for the
// groups whose analysis is the automatic peak search (1, 3 and 5).
std::optional<ToolWindow> GenericAnalysisWindow(std::int32_t group, std::int32_t technique);

// A tool command is enabled when its rule allows it and its window can be opened.
inline bool ToolCommandEnabled(const IToolWindows& windows, ToolWindow window, bool ruleAllows) {
    return ruleAllows && windows.Available(window);
}
