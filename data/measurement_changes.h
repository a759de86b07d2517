#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The signal monitor's readout of the latest impedance block.
struct SignalLabels {
    std::string frequency;  // "Freq. = ..."
    std::string currentGain;
    std::string potentialGain;
    std::string filter;
    std::string distortion;
    std::string nonlinearity;
    std::string coupling;
    std::string currentRange;

    bool operator==(const SignalLabels&) const = default;
};

// One impedance point for the signal monitor's AC panel: its result (line) and row (point),
// both 1-based, and the point's columns 1 to 3 (x, y and the frequency z).
struct ImpedanceReadout {
    std::int32_t line = 0;
    std::int32_t point = 0;
    long double x = 0;
    long double y = 0;
    long double z = 0;

    bool operator==(const ImpedanceReadout&) const = default;
};

// What changed in a channel's measurement data since the main window last asked, so that the
// window shows it once per poll instead of being called for every point. Filled by the channel's
// data manager as things happen; a later value of the same kind replaces the earlier one. What
// depends on the window's state (the channel shown, the page shown, the extra-data panel) is
// recorded whatever that state is; the window decides when it applies the changes.
struct MeasurementChanges {
    // Points were stored or a new cycle began: the graphs of the channel's results are due.
    bool graphsDue = false;
    // A run began: the result graph draws its long lines thin.
    bool runStarted = false;
    // The run ended: the direct page shows the cell as it is after a run, the remote status
    // goes idle, the first peripheral graph is redrawn and long lines are drawn thin.
    bool runEnded = false;
    // Status bar panel (0..5) -> the latest text for it.
    std::map<std::int32_t, std::string> statusTexts{};

    // --- The signal monitor (of the channel shown) ---
    bool signalACMode = false;
    std::optional<long double> signalFrequency{};  // Hz
    std::optional<SignalLabels> signalLabels{};
    std::optional<ImpedanceReadout> impedanceReadout{};
    // Its time or frequency view is laid out again.
    bool signalViewDue = false;

    // --- The result page's extra graphs ---
    // The second peripheral graph's title (the interval a corrosion rate came from).
    std::optional<std::string> corrosionGraphTitle{};
    // The charge plot is recomputed for the current scan.
    bool chargePlotDue = false;
    // The charge plot is built anew, when the extra-data panel shows it.
    bool chargePlotBuildDue = false;
    // The extra plot to show: 2 open-circuit data, 3 pretreatment data; 0 none.
    std::int32_t extraPlot = 0;
    // The first peripheral graph is redrawn.
    bool peripheralGraphDue = false;

    // --- The instrument ---
    // A booster of another kind: potential limits and capabilities are applied again.
    bool boosterChanged = false;
    // The main window's caption for the booster; empty: it stays.
    std::string caption{};
    // The direct page's readings (when the channel is shown) and the channel's line on the
    // all-channel page (when that page is shown).
    bool directReadingsDue = false;
    bool channelStatusLineDue = false;

    bool operator==(const MeasurementChanges&) const = default;
    bool Empty() const { return *this == MeasurementChanges{}; }
};
