#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

// The main window's status bar.
class RecordingStatusBar : public IStatusPanels {
public:
    std::map<std::int32_t, std::string> panels;
    void SetPanelText(std::int32_t panel, const std::string& text) override {
        panels[panel] = text;
    }
};

// The main window: every call as a line of text.
class RecordingWindow : public IMeasurementWindow {
public:
    std::int32_t active = 0;
    Tmeasdata_man* hover = nullptr;
    std::vector<std::string> calls;
    std::int32_t ActiveChannelIndex() const override { return active; }
    void SetPointHoverHandler(Tmeasdata_man* manager) override { hover = manager; }
    void ReleasePointHoverHandler(Tmeasdata_man* manager) override {
        if (hover == manager) hover = nullptr;
    }
    void SetThinLongLines(bool on) override { calls.push_back(on ? "thin on" : "thin off"); }
    void SetSignalMonitorACMode(bool on) override { calls.push_back(on ? "AC on" : "AC off"); }
    void ShowImpedanceReadout(std::int32_t line, std::int32_t point, long double x, long double y,
                              long double) override {
        calls.push_back("readout " + std::to_string(line) + "," + std::to_string(point) + " " +
                        platform::FloatToStr(x) + " " + platform::FloatToStr(y));
    }
    void ApplySignalViewMode() override { calls.push_back("view mode"); }
    long double signalFrequency = 0;
    SignalLabels labels;
    void SetSignalFrequency(long double hz) override { signalFrequency = hz; }
    void ShowSignalLabels(const SignalLabels& shown) override { labels = shown; }
    void ShowCorrosionGraphTitle(const std::string& title) override {
        calls.push_back("title " + title);
    }
    bool allChannelSheet = false;
    bool chargePlotShown = false;
    bool AllChannelSheetVisible() const override { return allChannelSheet; }
    void UpdateChannelStatusLine(std::int32_t channel) override {
        calls.push_back("status line " + std::to_string(channel));
    }
    void RecomputeChargePlot() override { calls.push_back("charge plot"); }
    bool ChargePlotShown() const override { return chargePlotShown; }
    void BuildChargePlot() override { calls.push_back("build charge plot"); }
    void SetExtraPlot(std::int32_t kind) override {
        calls.push_back("extra plot " + std::to_string(kind));
    }
    void RedrawPeripheralGraph() override { calls.push_back("peripheral"); }
    void RedrawPeripheralGraphAfterRun() override { calls.push_back("peripheral after run"); }
    void ApplyCellAfterMeasurement() override { calls.push_back("cell after run"); }
    void SetRemoteStatusIdle() override { calls.push_back("remote idle"); }
    void ApplyPotentialLimits() override { calls.push_back("potential limits"); }
    void ApplyInstrumentCapabilities() override { calls.push_back("capabilities"); }
    void SetCaption(const std::string& caption) override { calls.push_back("caption " + caption); }
    void UpdateDirectReadings() override { calls.push_back("direct readings"); }
};

}  // namespace data_test
