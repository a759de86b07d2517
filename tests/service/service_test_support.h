#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "instrument/comdespatcher.h"
#include "instrument/iresourcebase.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_database.h"
#include "platform/byte_order.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "service/service_host.h"
#include "service/service_values.h"
#include "tests/channel/channel_test_support.h"

namespace service_test {

// The image of a stored-entry container holding the given entries in the given order.
inline std::vector<std::uint8_t> ContainerImage(
    const std::vector<std::pair<std::int32_t, std::string>>& entries) {
    platform::ByteWriter image;
    image.PutU32(0);
    image.PutU32(static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < 100; ++i)
        image.PutI32(i < entries.size() ? static_cast<std::int32_t>(entries[i].second.size()) : 0);
    for (std::size_t i = 0; i < 100; ++i) image.PutI32(i < entries.size() ? entries[i].first : 0);
    for (const auto& entry : entries)
        image.PutBytes(
            {reinterpret_cast<const std::uint8_t*>(entry.second.data()), entry.second.size()});
    return image.Take();
}

class RecordingMessages : public platform::IMessageSink {
public:
    void ShowMessage(platform::MessageKind, std::string_view text) override {
        shown.emplace_back(text);
    }
    bool AskYesNo(std::string_view text) override {
        shown.emplace_back(text);
        return answer;
    }
    std::vector<std::string> shown;
    bool answer = true;
};

// The title of a method, found by walking its top-level parameters, so that it reads right
// also just after a read, when the path index is still the read's line buffer.
inline std::string MethodTitle(Tmethodparameters& method) {
    for (std::int32_t i = 1; i <= method.Count(); ++i)
        if (method.Param(i).Working.Name == "Title") return method.Param(i).Working.Text;
    return {};
}

// A main window for the service code: it logs every call it gets, "start <title>" with
// " test run" when the test-run flag was set at the press. What a press does is up to the
// test (OnStart); by default nothing starts.
class RecordingHost : public IServiceHost {
public:
    RecordingHost(Tchannels& channels, platform::VirtualClock& clock,
                  std::vector<std::uint8_t> containerImage)
        : channels_(channels),
          clock_(clock),
          image_(std::move(containerImage)),
          container_(std::make_unique<ResourceContainer>(image_)) {}

    Ttorvane0& GetChannel(std::int32_t n) override {
        return channels_.GetChannel(n == 0 ? ProgramChannels().CurrentChannel : n);
    }
    void PressStart() override {
        Ttorvane0& channel = GetChannel(0);
        calls.push_back("start " + MethodTitle(channel.GetMethodParameters()) +
                        (channel.DeviceConf().TestRun() ? " test run" : ""));
        if (OnStart) OnStart(channel);
    }
    void RefreshParameterGrid() override { calls.emplace_back("grid"); }
    void SelectTechniqueNode() override { calls.emplace_back("tree"); }
    void FillTechniqueTree() override { calls.emplace_back("fill tree"); }
    void ShowAccessLevel(std::int32_t level) override {
        calls.push_back("access " + std::to_string(level));
    }
    void PrepareResultGraph() override { calls.emplace_back("prepare graph"); }
    void ReloadAllPeaks() override { calls.emplace_back("peaks"); }
    void ClearPeakMarkers() override { calls.emplace_back("clear peaks"); }
    TZtContainer& ResultData() override { return results; }
    TZtContainer& OverlayData() override { return overlay; }
    void RefreshOverlayList() override { calls.emplace_back("overlay list"); }
    void SelectZoomTool() override { calls.emplace_back("zoom"); }
    void RedrawResultGraph() override { calls.emplace_back("redraw"); }
    void ApplyCellMode() override { calls.emplace_back("cell mode"); }
    void ShowCellConnection(std::int32_t index) override {
        calls.push_back("connection " + std::to_string(index));
    }
    platform::IClock& Clock() override { return clock_; }
    platform::IMessageSink& Messages() override { return messages; }
    const ResourceContainer& StoredEntries() override { return *container_; }
    std::filesystem::path ProgramFolder() override { return programFolder; }

    // The "start ..." calls alone, in order.
    std::vector<std::string> Starts() const {
        std::vector<std::string> starts;
        for (const std::string& call : calls)
            if (call.starts_with("start ")) starts.push_back(call.substr(6));
        return starts;
    }

    std::function<void(Ttorvane0& channel)> OnStart;
    std::vector<std::string> calls;
    RecordingMessages messages;
    TZtdata results;
    TZtdata overlay;
    std::filesystem::path programFolder;

private:
    Tchannels& channels_;
    platform::VirtualClock& clock_;
    std::vector<std::uint8_t> image_;
    std::unique_ptr<ResourceContainer> container_;
};

// Channels on simulated instruments with a recording host whose stored methods are the
// channel's default method titled by their number. Every program-wide value is reset after.
class ServiceChannelTest : public channel_test::ChannelTest {
protected:
    void TearDown() override {
        if (actor_) clock.RemoveActor(*actor_);
        if (poller_) clock.RemoveActor(*poller_);
        host.reset();
        ChannelTest::TearDown();
        ProgramServiceValues().Reset();
    }

    // n channels (channel 1 active) and a host carrying the stored methods ids.
    void BuildWithMethods(int channelCount, const std::vector<std::int32_t>& ids) {
        Build(channelCount);
        ProgramChannels().CurrentChannel = 1;
        std::vector<std::pair<std::int32_t, std::string>> entries;
        for (const std::int32_t id : ids) entries.emplace_back(id, MethodText(id));
        host = std::make_unique<RecordingHost>(*channels, clock, ContainerImage(entries));
        host->programFolder = temp.Path();
    }

    // The active channel's method with its title set to the number, as a stored entry.
    virtual std::string MethodText(std::int32_t id) {
        Tmethodparameters& method = channels->GetChannel(1).GetMethodParameters();
        for (std::int32_t i = 1; i <= method.Count(); ++i)
            if (method.Param(i).Working.Name == "Title")
                method.Param(i).Working.Text = std::to_string(id);
        std::string text;
        method.SaveToStream(text);
        return text;
    }

    // A press of Start makes the channel measure for runMs, with the scripted points as its
    // result; the run then ends as an instrument's end record would end it.
    void ScriptRuns(std::uint32_t runMs, std::function<void(TZtLine&)> points) {
        host->OnStart = [this, runMs, points](Ttorvane0& channel) {
            channel.ResultList().Clear();
            TZtLine& result = channel.ResultList().GetCurrentResult();
            if (points) points(result);
            channel.SetState(ChannelState::Measuring);
            runStart_ = clock.TickCount();
            running_ = &channel;
        };
        actor_ = clock.AddActor([this, runMs] {
            if (running_ && platform::TicksSince(runStart_, clock.TickCount()) >= runMs) {
                running_->SetState(ChannelState::Idle);
                running_ = nullptr;
            }
        });
    }

    // A press of Start starts the active channel's measurement on its simulated instrument,
    // and the channel list polls every 200 ms as the program's timer does.
    void StartRealRuns() {
        host->OnStart = [](Ttorvane0& channel) { channel.Start(); };
        lastPoll_ = clock.TickCount();
        poller_ = clock.AddActor([this] {
            if (platform::TicksSince(lastPoll_, clock.TickCount()) < 200) return;
            lastPoll_ = clock.TickCount();
            channels->ChannelTimer();
        });
    }

    std::unique_ptr<RecordingHost> host;

private:
    std::optional<std::size_t> poller_;
    std::uint32_t lastPoll_ = 0;
    std::optional<std::size_t> actor_;
    Ttorvane0* running_ = nullptr;
    std::uint32_t runStart_ = 0;
};

// One channel connected to its simulated instrument, its link idle, and the frames the
// instrument received so far forgotten: what every service control test starts from.
class ConnectedServiceTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        Connect(1);
        Channel().Despatcher().SetMode(LinkMode::Ready);
        Instrument().ClearFrames();
    }
    simulator::SimulatedInstrument& Instrument() { return *instruments[0]; }
    Ttorvane0& Channel() { return channels->GetChannel(1); }
    // The frames since the last call.
    std::vector<simulator::HostFrame> Sent() {
        std::vector<simulator::HostFrame> sent = Instrument().Frames();
        Instrument().ClearFrames();
        return sent;
    }
};

}  // namespace service_test
