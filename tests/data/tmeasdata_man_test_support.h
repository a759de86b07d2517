#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/measurement_changes.h"
#include "data/tmeasdata_man.h"
#include "data/tmeasdata_man_views.h"
#include "instrument/link_channel.h"
#include "platform/number_text.h"

namespace data_test {

// The channel of a data manager, scripted by the test: its place, state (as its link sees
// it), FastScan board and shut-off cause.
class FakeMeasurementChannel : public IMeasurementChannel, public ILinkChannel {
public:
    bool current = true;
    ChannelState state = ChannelState::Measuring;
    std::int32_t pointsPerCycle = 1234;
    bool IsCurrentChannel() const override { return current; }
    ChannelState State() const override { return state; }
    void SetState(ChannelState s) override { state = s; }
    void MarkChanged() override { ++changes; }
    bool FastScanBoardOpen() override { return boardOpen; }
    std::int32_t FastScanPointsPerCycle() override { return pointsPerCycle; }
    bool armed = false;
    bool readingBack = false;
    std::uint8_t shutoffCause = 0;
    bool boardOpen = false;
    std::int32_t changes = 0;
    bool FastScanArmed() override { return armed; }
    bool FastScanReadingBack() override { return readingBack; }
    std::uint8_t ReadShutoffCause() override { return shutoffCause; }
    std::uint16_t firmware = 200;
    std::uint16_t FirmwareVersion() const override { return firmware; }
    std::vector<std::string> faults;
    void ReportRunFault(const std::string& text) override { faults.push_back(text); }
};

// The main window's status bar, as the window fills it from the manager's changes.
class RecordingStatusBar {
public:
    std::map<std::int32_t, std::string> panels;
    void Apply(const MeasurementChanges& changes) {
        for (const auto& [panel, text] : changes.statusTexts) panels[panel] = text;
    }
};

// The main window as it applies a manager's changes: every window call as a line of text, in
// the order the window makes them. What the window decides by its own state (the channel
// shown, the pages shown) is decided here by the fields the test sets.
class RecordingWindow {
public:
    std::int32_t active = 0;
    bool allChannelSheet = false;
    bool chargePlotShown = false;
    std::vector<std::string> calls;
    long double signalFrequency = 0;
    SignalLabels labels;

    void Apply(const MeasurementChanges& c, std::int32_t channel) {
        if (c.runStarted || c.runEnded) calls.push_back("thin on");
        if (c.signalACMode) calls.push_back("AC on");
        if (c.signalFrequency) signalFrequency = *c.signalFrequency;
        if (const auto& r = c.impedanceReadout)
            calls.push_back("readout " + std::to_string(r->line) + "," + std::to_string(r->point) +
                            " " + platform::FloatToStr(r->x) + " " + platform::FloatToStr(r->y));
        if (c.signalViewDue) calls.push_back("view mode");
        if (c.signalLabels) labels = *c.signalLabels;
        if (c.corrosionGraphTitle) calls.push_back("title " + *c.corrosionGraphTitle);
        if (c.extraPlot != 0) calls.push_back("extra plot " + std::to_string(c.extraPlot));
        if (c.chargePlotDue) calls.push_back("charge plot");
        if (c.chargePlotBuildDue && chargePlotShown) calls.push_back("build charge plot");
        if (c.peripheralGraphDue) calls.push_back("peripheral");
        if (c.boosterChanged) {
            calls.push_back("potential limits");
            calls.push_back("capabilities");
            if (!c.caption.empty()) calls.push_back("caption " + c.caption);
        }
        if (c.directReadingsDue && channel == active) calls.push_back("direct readings");
        if (c.channelStatusLineDue && allChannelSheet)
            calls.push_back("status line " + std::to_string(channel));
        if (c.runEnded) {
            calls.push_back("cell after run");
            calls.push_back("remote idle");
            calls.push_back("peripheral after run");
        }
    }
};

// Takes what the manager recorded and applies it to the bar and the window, as the main
// window's poll does.
inline void PullChanges(Tmeasdata_man& manager, RecordingStatusBar& bar, RecordingWindow& window) {
    const MeasurementChanges changes = manager.TakeChanges();
    bar.Apply(changes);
    window.Apply(changes, manager.ChannelIndex());
}

}  // namespace data_test

// Failing comparisons print the fields that are set.
inline void PrintTo(const MeasurementChanges& c, std::ostream* os) {
    const std::pair<const char*, bool> flags[] = {
        {"graphsDue", c.graphsDue},
        {"runStarted", c.runStarted},
        {"runEnded", c.runEnded},
        {"signalACMode", c.signalACMode},
        {"signalFrequency", c.signalFrequency.has_value()},
        {"signalLabels", c.signalLabels.has_value()},
        {"impedanceReadout", c.impedanceReadout.has_value()},
        {"signalViewDue", c.signalViewDue},
        {"corrosionGraphTitle", c.corrosionGraphTitle.has_value()},
        {"chargePlotDue", c.chargePlotDue},
        {"chargePlotBuildDue", c.chargePlotBuildDue},
        {"peripheralGraphDue", c.peripheralGraphDue},
        {"boosterChanged", c.boosterChanged},
        {"directReadingsDue", c.directReadingsDue},
        {"channelStatusLineDue", c.channelStatusLineDue},
    };
    *os << "{";
    for (const auto& [name, set] : flags)
        if (set) *os << " " << name;
    if (c.extraPlot != 0) *os << " extraPlot " << c.extraPlot;
    if (!c.caption.empty()) *os << " caption '" << c.caption << "'";
    for (const auto& [panel, text] : c.statusTexts) *os << " [" << panel << "] '" << text << "'";
    *os << " }";
}
