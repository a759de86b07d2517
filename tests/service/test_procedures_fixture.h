#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel/torvane0.h"
#include "data/tdatacalc.h"
#include "graph/z_data.h"
#include "instrument/iresourcebase.h"
#include "instrument/protocol_codes.h"
#include "parameters/g_database.h"
#include "platform/byte_order.h"
#include "platform/message_sink.h"
#include "service/service_host.h"
#include "service/service_values.h"
#include "service/test_frame.h"
#include "service/test_window_port.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/channel/channel_test_support.h"

namespace service_test {

// The main window as the test windows see it: the channel of the fixture, the virtual clock,
// recorded messages and a temporary program folder. What it does to the main window's views
// is counted.
class FakeHost : public IServiceHost {
public:
    FakeHost(Ttorvane0& channel, platform::IClock& clock, std::filesystem::path folder)
        : channel_(channel), clock_(clock), folder_(std::move(folder)) {}

    Ttorvane0& GetChannel(std::int32_t) override { return channel_; }
    void PressStart() override {
        if (OnPressStart) OnPressStart();
    }
    void RefreshParameterGrid() override {}
    void SelectTechniqueNode() override {}
    void FillTechniqueTree() override {}
    void ShowAccessLevel(std::int32_t) override {}
    void PrepareResultGraph() override { ++resultGraphPrepared; }
    void ReloadAllPeaks() override {}
    void ClearPeakMarkers() override {}
    TZtContainer& ResultData() override { return resultData; }
    TZtContainer& OverlayData() override { return overlayData; }
    void RefreshOverlayList() override {}
    void SelectZoomTool() override {}
    void RedrawResultGraph() override {}
    void ApplyCellMode() override {}
    void ShowCellConnection(std::int32_t) override {
        if (failConnectionList) throw std::runtime_error("the connection list is gone");
    }
    platform::IClock& Clock() override { return clock_; }
    platform::IMessageSink& Messages() override { return messages; }
    // The test's stored methods when it gave some, else the build's container, which carries
    // none.
    const ResourceContainer& StoredEntries() override {
        return stored ? *stored : iresourcebase::ProgramContainer();
    }
    // Gives the host a container of its own; image is kept, the container reads it in place.
    void SetStoredEntries(std::vector<std::uint8_t> image) {
        storedImage_ = std::move(image);
        stored = std::make_unique<ResourceContainer>(storedImage_);
    }
    std::filesystem::path ProgramFolder() override { return folder_; }

    platform::RecordingMessageSink messages;
    int resultGraphPrepared = 0;
    // The main window's connection list raises, as a failing step would.
    bool failConnectionList = false;
    // What a press of Start does; by default nothing starts.
    std::function<void()> OnPressStart;
    std::unique_ptr<ResourceContainer> stored;
    TZtdata resultData;
    TZtdata overlayData;

private:
    Ttorvane0& channel_;
    platform::IClock& clock_;
    std::filesystem::path folder_;
    std::vector<std::uint8_t> storedImage_;
};

// A test window that keeps what the procedures stored, in order.
class RecordingWindow : public ITestWindow {
public:
    struct Stored {
        Tmethodparameters* set;
        std::string name;
        double value;
    };
    void SetItemValue(Tmethodparameters& set, std::string_view name, double value) override {
        if (Tmethodparameter* item = FindTestItem(set, name)) item->Working.Value = value;
        stored.push_back({&set, std::string(name), value});
    }
    void RefreshValueColumn() override { ++refreshes; }
    void StoreScan(const std::string& name) override { scans.push_back(name); }
    bool Aborted() const override { return aborted; }
    // Counted in the order of the stored values: the index of the next value at each call.
    void KeepRecordBeforeCalibration() override { backupsBefore.push_back(stored.size()); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Stored& s : stored) names.push_back(s.name);
        return names;
    }
    std::vector<Stored> stored;
    std::vector<std::string> scans;
    int refreshes = 0;
    bool aborted = false;
    std::vector<std::size_t> backupsBefore;
};

// One connected channel on a simulated instrument whose direct control answers physically
// (internal dummies, test fixtures), on a virtual clock. Queries can be answered from a
// scripted sequence instead, one reply per query, for readings a fixture cannot give.
class ProcedureTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        model = std::make_unique<simulator::RunModel>(*instruments[0], clock,
                                                      simulator::CellModel::Resistor(1000));
        answers = std::make_unique<simulator::DirectAnswers>(*instruments[0], *model, clock);
        physicalQuery = instruments[0]->OnQuery;
        instruments[0]->OnQuery = [this](std::uint8_t code, std::span<const std::uint8_t> p,
                                         std::span<std::uint8_t, 8> result) -> std::uint8_t {
            auto scripted = script.find(code);
            if (scripted != script.end() && !scripted->second.empty()) {
                const std::vector<std::uint8_t> reply = scripted->second.front();
                scripted->second.pop_front();
                std::copy(reply.begin(), reply.end(), result.begin());
                return 0;
            }
            return physicalQuery ? physicalQuery(code, p, result) : 0;
        };
        Connect(1);
        host = std::make_unique<FakeHost>(Channel(), clock, temp.Path());
        // The calibration the instrument converts with, as a connect reads it.
        ASSERT_TRUE(Channel().DirectControl().ReadCalibration());
        Channel().DataCalc().SetCalibration(Channel().Record(), Channel().DeviceConf());
        ProgramServiceValues().Reset();
    }
    void TearDown() override {
        host.reset();
        channels.reset();
        answers.reset();
        model.reset();
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }

    // Each next query of that code answers the 8 result bytes given.
    void Answer(std::uint8_t code, std::vector<std::uint8_t> bytes) {
        bytes.resize(8);
        script[code].push_back(std::move(bytes));
    }
    // An ADC reading: the X word, then the Y word.
    void AnswerAdc(std::uint16_t x, std::uint16_t y) {
        Answer(direct_query::kReadAdc,
               {static_cast<std::uint8_t>(x & 0xFF), static_cast<std::uint8_t>(x >> 8),
                static_cast<std::uint8_t>(y & 0xFF), static_cast<std::uint8_t>(y >> 8)});
    }

    // The words of the 'B' commands with that code, in order.
    std::vector<std::uint16_t> CommandWords(std::uint8_t code) const {
        std::vector<std::uint16_t> words;
        for (const simulator::HostFrame& f : instruments[0]->Frames())
            if (f.lead == 'B' && f.body.size() >= 3 && f.body[0] == code)
                words.push_back(platform::ReadU16Le(&f.body[1]));
        return words;
    }

    // The word pairs of the 'C' commands with that code, in order.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> DirectWords(std::uint8_t code) const {
        std::vector<std::pair<std::uint16_t, std::uint16_t>> words;
        for (const simulator::HostFrame& f : instruments[0]->Frames())
            if (f.lead == 'C' && f.body.size() >= 5 && f.body[0] == code)
                words.push_back({platform::ReadU16Le(&f.body[1]), platform::ReadU16Le(&f.body[3])});
        return words;
    }

    const simulator::DirectSettings& Settings() const { return answers->Settings(); }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
    std::function<std::uint8_t(std::uint8_t, std::span<const std::uint8_t>,
                               std::span<std::uint8_t, 8>)>
        physicalQuery;
    std::map<std::uint8_t, std::deque<std::vector<std::uint8_t>>> script;
    RecordingWindow window;
    std::unique_ptr<FakeHost> host;
};

}  // namespace service_test
