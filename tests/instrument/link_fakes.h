#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/fastscan_acquisition.h"
#include "instrument/link_channel.h"
#include "instrument/link_data_manager.h"
#include "instrument/link_host.h"
#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/simulated_instrument.h"

// Records every report of the link as one line: "status1 Qry executed", "main Scan completed",
// "message time out error", "error 7", "text x", "service errchar: 48 H", "dialog ...",
// "paused 1".
class RecordingLinkHost : public ILinkHost {
public:
    void ShowLinkStatus(int panel, std::string_view text) override {
        lines.push_back("status" + std::to_string(panel) + " " + std::string(text));
    }
    void ShowMainStatus(std::string_view text) override {
        lines.push_back("main " + std::string(text));
    }
    void LinkMessage(std::string_view text) override {
        lines.push_back("message " + std::string(text));
    }
    void InstrumentError(std::uint8_t code) override {
        lines.push_back("error " + std::to_string(code));
    }
    void ReceivedText(std::string_view text) override {
        lines.push_back("text " + std::string(text));
    }
    void ServiceLine(std::string_view text) override {
        lines.push_back("service " + std::string(text));
    }
    void ShowNotice(std::string_view text) override {
        lines.push_back("notice " + std::string(text));
    }
    void ShowDialog(std::string_view text) override {
        lines.push_back("dialog " + std::string(text));
        // What the box's own event loop runs before the user closes it, once.
        if (auto meanwhile = std::exchange(whileDialogShows, nullptr)) meanwhile();
    }
    void SetPollPaused(bool paused) override {
        lines.push_back(std::string("paused ") + (paused ? "1" : "0"));
    }
    // A channel's reports are recorded as above and once more in tagged, with the channel in
    // front: "2 text x".
    void ChannelLinkStatus(std::int32_t channel, int panel, std::string_view text) override {
        ShowLinkStatus(panel, text);
        Tag(channel);
    }
    void ChannelLinkMessage(std::int32_t channel, std::string_view text) override {
        LinkMessage(text);
        Tag(channel);
    }
    void ChannelInstrumentError(std::int32_t channel, std::uint8_t code) override {
        InstrumentError(code);
        Tag(channel);
    }
    void ChannelReceivedText(std::int32_t channel, std::string_view text) override {
        ReceivedText(text);
        Tag(channel);
    }
    void ChannelServiceLine(std::int32_t channel, std::string_view text) override {
        ServiceLine(text);
        Tag(channel);
    }

    // The lines that start with prefix.
    std::vector<std::string> With(const std::string& prefix) const {
        std::vector<std::string> found;
        for (const std::string& line : lines)
            if (line.rfind(prefix, 0) == 0) found.push_back(line);
        return found;
    }

    std::vector<std::string> lines;
    std::vector<std::string> tagged;
    std::function<void()> whileDialogShows;

private:
    void Tag(std::int32_t channel) {
        tagged.push_back(std::to_string(channel) + " " + lines.back());
    }
};

// Records each call of the data manager, of the channel's state and of its FastScan device as
// one line, with the record's words and flags where the call reads them, and keeps the latest
// record as the manager does: "raw 1 2", "record store w=0102 f=01", "ac 1 live", "imp 9",
// "cycle 3", "ocp", "booster", "progress 8", "potential 513", "waveend", "bad", "autosave",
// "refresh 12", "ended", "state 1", "fs prepare", "fs arm", "fs abort", "fs deliver".
class RecordingDataManager : public NullLinkDataManager,
                             public ILinkChannel,
                             public IFastScanAcquisition {
public:
    void AddRawPoint(const PointRecord& record) override {
        NullLinkDataManager::AddRawPoint(record);
        calls.push_back("raw " + std::to_string(record.firstWord) + " " +
                        std::to_string(record.secondWord));
    }
    void AddRecordPoint(const PointRecord& record, bool live) override {
        NullLinkDataManager::AddRecordPoint(record, live);
        calls.push_back(std::string("record ") + (live ? "live" : "store") + " w=" +
                        std::to_string(record.firstWord) + " f=" + std::to_string(record.flags));
        if (OnRecordPoint) OnRecordPoint();
    }
    void AddAcRecord(const PointRecord& record, std::uint8_t kind, bool live) override {
        NullLinkDataManager::AddAcRecord(record, kind, live);
        calls.push_back("ac " + std::to_string(kind) + (live ? " live" : " store"));
    }
    void SetHarmonicFactor(long double factor) override { factor_ = factor; }
    void AddImpedancePoint(const PointRecord& record) override {
        NullLinkDataManager::AddImpedancePoint(record);
        calls.push_back("imp " + std::to_string(static_cast<int>(factor_)));
    }
    void NewCycle(std::uint16_t cycle) override {
        calls.push_back("cycle " + std::to_string(cycle));
    }
    void OcpRecord(const OpenCircuitReading&) override { calls.push_back("ocp"); }
    void BoosterTypeRecord(const PointRecord& record) override {
        NullLinkDataManager::BoosterTypeRecord(record);
        calls.push_back("booster");
        if (OnBooster) OnBooster();
    }
    void ProgressRecord(std::uint8_t n) override {
        calls.push_back("progress " + std::to_string(n));
    }
    void PotentialRecord(std::uint16_t raw) override {
        calls.push_back("potential " + std::to_string(raw));
    }
    void WaveformEndRecord() override { calls.push_back("waveend"); }
    void DropBadPoint(const PointRecord& record) override {
        NullLinkDataManager::DropBadPoint(record);
        calls.push_back("bad");
    }
    void AutoSaveTick() override { calls.push_back("autosave"); }
    void RefreshGraphs(std::uint32_t counted) override {
        calls.push_back("refresh " + std::to_string(counted));
    }
    void MeasurementEnded() override {
        calls.push_back("ended");
        if (OnEnded) OnEnded();
    }
    bool HarmonicsOn() const override { return harmonics; }
    std::uint8_t RecordingKind() const override { return recordingKind; }
    void ClearCurrentLine() override { ++linesCleared; }
    ::ChannelState State() const override { return state; }
    void SetState(::ChannelState s) override {
        state = s;
        calls.push_back("state " + std::to_string(static_cast<int>(s)));
    }
    void SetActive(bool) override {}
    bool BoardOpen() const override { return boardOpen; }
    void SetArmAtScanStart(bool) override {}
    void Prepare() override {
        calls.push_back("fs prepare");
        if (OnPrepare) OnPrepare();
    }
    void SetArmed(bool on) override {
        if (on) calls.push_back("fs arm");
    }
    void Abort() override { calls.push_back("fs abort"); }
    // Hands readBack to handler, as the board hands over its acquisition.
    void ReadAndDeliver(PointHandler handler) override {
        calls.push_back("fs deliver");
        clearedAtDelivery = linesCleared;
        for (const auto& [first, second] : readBack) handler(first, second);
    }

    std::vector<std::string> calls;
    std::function<void()> OnEnded;
    // Called after the call is recorded, so that a test can make the manager throw there.
    std::function<void()> OnRecordPoint;
    std::function<void()> OnBooster;
    // Called after "fs prepare" is recorded, so that a test can make the waveform fail there.
    std::function<void()> OnPrepare;
    bool harmonics = false;
    std::uint8_t recordingKind = 0;
    ::ChannelState state = ::ChannelState::Idle;
    bool boardOpen = true;
    // The sample pairs the FastScan device reads back.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> readBack;
    std::int32_t linesCleared = 0;
    // linesCleared when the read-back began.
    std::int32_t clearedAtDelivery = -1;

private:
    long double factor_ = 0.0L;
};

// One channel's despatcher on a simulated instrument, the port open with the link's settings,
// on a virtual clock.
class LinkTest : public ::testing::Test {
protected:
    LinkTest() {
        UsbPorts().Reset();
        platform::SimulatedFtdiInfo info;
        info.serialNumber = "KXA04001";
        bridge = &d2xx.AddDevice(info);
        instrument = std::make_unique<simulator::SimulatedInstrument>(*bridge);
        despatch = std::make_unique<Tdespatch>(1, record, PortLibraries{d2xx}, clock, host);
        despatch->SetDataManager(&data);
        despatch->SetChannel(&data);
        despatch->SetFastScanDevice(&data);
        std::vector<SlotListEntry> names;
        despatch->Port().EnumerateDevices(names);
        despatch->Port().SetOpen(true);
        bridge->ClearReceived();
        host.lines.clear();
    }
    ~LinkTest() override {
        despatch.reset();
        UsbPorts().Reset();
    }

    // Lets the instrument's bytes reach the host.
    void Settle(std::uint32_t ms = 20) { clock.Advance(ms); }

    using Bytes = std::vector<std::uint8_t>;

    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    platform::SimulatedFtdiDevice* bridge = nullptr;
    std::unique_ptr<simulator::SimulatedInstrument> instrument;
    TEnvoptionfile record;
    RecordingLinkHost host;
    RecordingDataManager data;
    std::unique_ptr<Tdespatch> despatch;
};
