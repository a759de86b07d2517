// The Connect button on the simulated instrument and the virtual clock: what the main window,
// the remote-control slot and the instrument see of a connect and a disconnect.

#include "app/connect_control.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "app/connect_procedure.h"
#include "data/kxresultlist.h"
#include "instrument/comdespatcher.h"
#include "platform/atomic_file_writer.h"
#include "platform/message_sink.h"
#include "platform/text_encoding.h"
#include "simulator/cell_models.h"
#include "simulator/run_model.h"
#include "tests/app/connect_test_support.h"
#include "tests/channel/channel_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using connect_test::RecordingConnectWindow;
using connect_test::RecordingSlotStatus;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr std::uint8_t kQueryChannelNumber = 3;
constexpr std::uint8_t kQueryConfigByte = 126;
constexpr std::uint8_t kDisconnectCode = 3;

// The cell-connection list of an instrument with every option.
const std::vector<std::string> kFullConnectionList = {
    "Off",        "Cell",       "Cell 4E",     "dummy Rs",    "dummy Rc",     "dummy R",
    "dummy Cell", "dummy Ract", "dummy Estat", "dummy Istat", "Cell BiStat4", "Cell BiStat2"};

class ConnectControlTest : public channel_test::ChannelTest {
protected:
    void Build(int instruments) {
        ChannelTest::Build(instruments);
        control = std::make_unique<ConnectControl>(window, *channels, slot, messages, clock);
        window.cellItems = kFullConnectionList;
        // What the window's activation does: list the devices, the first one selected.
        Tkxs_usbport& port = Channel().Despatcher().Port();
        port.EnumerateDevices(window.deviceItems);
        port.SetSelectedEntry(0);
    }
    void TearDown() override {
        control.reset();
        ChannelTest::TearDown();
    }

    Ttorvane0& Channel() { return channels->GetChannel(1); }
    simulator::SimulatedInstrument& Instrument() { return *instruments[0]; }

    // The instrument reports firmware and the option bytes 12, 13 and 15.
    void Answer(std::uint16_t firmware, std::uint16_t optionWord = 0) {
        Instrument().OnQuery = [=](std::uint8_t code, std::span<const std::uint8_t> parameters,
                                   std::span<std::uint8_t, 8> result) -> std::uint8_t {
            if (code == kQueryChannelNumber) {
                result[2] = static_cast<std::uint8_t>(firmware & 0xFF);
                result[3] = static_cast<std::uint8_t>(firmware >> 8);
            }
            if (code == kQueryConfigByte && parameters[0] == 12)
                result[0] = static_cast<std::uint8_t>(optionWord & 0xFF);
            if (code == kQueryConfigByte && parameters[0] == 13)
                result[0] = static_cast<std::uint8_t>(optionWord >> 8);
            return 0;
        };
    }

    void Click(bool down) {
        window.buttonDown = down;
        control->ConnectButtonClick();
    }

    // Positions of the instrument's frames: the first with lead (and query code), or the count.
    std::size_t FirstFrame(std::uint8_t lead, int code = -1) {
        const std::vector<simulator::HostFrame>& sent = Instrument().Frames();
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].lead == lead &&
                (code < 0 || (!sent[i].body.empty() && sent[i].body[0] == code)))
                return i;
        return sent.size();
    }

    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> texts;
        for (const platform::Message& m : messages.Messages()) texts.push_back(m.text);
        return texts;
    }

    RecordingConnectWindow window;
    RecordingSlotStatus slot;
    platform::RecordingMessageSink messages;
    std::unique_ptr<ConnectControl> control;
};

// "no devices" in the box, and a listed device that is gone before the port opens.
class NoDeviceTest : public ConnectControlTest, public testing::WithParamInterface<const char*> {};

TEST_P(NoDeviceTest, ReleasesTheButton) {
    Build(0);
    window.deviceText = GetParam();
    Click(true);
    EXPECT_THAT(MessageTexts(), ElementsAre(kNoDeviceAvailable));
    EXPECT_THAT(slot.writes, ElementsAre("status 0"));
    EXPECT_FALSE(window.buttonDown);
    EXPECT_THAT(window.With("connect window"), IsEmpty());
    EXPECT_EQ(Channel().State(), ChannelState::NotConnected);
}

INSTANTIATE_TEST_SUITE_P(ListedOrNot, NoDeviceTest, testing::Values(kNoDevicesText, "A04001"));

TEST_F(ConnectControlTest, ConnectBringsTheChannelUpWithoutWaitingForCts) {
    Build(1);
    Answer(kMatchedFirmware);
    Click(true);
    Ttorvane0& channel = Channel();
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_EQ(channel.Despatcher().Mode(), LinkMode::Ready);
    EXPECT_TRUE(channel.Despatcher().IsPortOpen());
    EXPECT_TRUE(window.buttonDown);
    EXPECT_EQ(window.caption, kConnectedCaption);
    EXPECT_EQ(window.title, "Kelvo A04001");
    EXPECT_FALSE(window.deviceEnabled);
    EXPECT_THAT(messages.Messages(), IsEmpty());
    // CTS was set: no firmware start, no power-up text.
    EXPECT_THAT(Instrument().ConsoleLines(), IsEmpty());
    EXPECT_THAT(window.With("step"), ElementsAre(std::string("step ") + kSynchronizingText));
    // The slot is written once the procedure is through, and the window closed before the
    // page samples.
    EXPECT_THAT(slot.writes, ElementsAre("name A04001", "status 1"));
    EXPECT_LT(window.IndexOf("direct page enabled"), window.IndexOf("connect window closed"));
    EXPECT_LT(window.IndexOf("connect window closed"), window.IndexOf("sample"));
    EXPECT_LT(window.IndexOf("cell mode"), window.IndexOf("poll timer"));
}

struct FirmwareCase {
    std::uint16_t firmware;
    bool check;
    std::vector<std::string> expected;
};

class FirmwareTest : public ConnectControlTest, public testing::WithParamInterface<FirmwareCase> {};

TEST_P(FirmwareTest, OnlyAnotherVersionIsNamedInAWarning) {
    const FirmwareCase& c = GetParam();
    Build(1);
    Answer(c.firmware);
    control->FirmwareCheck = c.check;
    Click(true);
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(Channel().FirmwareVersionWord, c.firmware);
    EXPECT_EQ(MessageTexts(), c.expected);
}

const FirmwareCase kFirmwareCases[] = {
    {454, true, {}},
    {455,
     true,
     {"Warning: this software version is matched with firmware 454, while installed version is "
      "455. Not all functions may work properly. Please upgrade software or firmware."}},
    // Connect all connects without the check.
    {455, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Versions, FirmwareTest, testing::ValuesIn(kFirmwareCases));

struct BiStatCase {
    std::uint16_t optionWord;
    std::size_t entries;
};

class BiStatTest : public ConnectControlTest, public testing::WithParamInterface<BiStatCase> {};

TEST_P(BiStatTest, WithoutBiStatTheConnectionListKeepsItsFirstTenEntries) {
    Build(1);
    Answer(kMatchedFirmware, GetParam().optionWord);
    Click(true);
    ASSERT_EQ(window.cellItems.size(), GetParam().entries);
    EXPECT_EQ(window.cellItems.back(), kFullConnectionList[GetParam().entries - 1]);
}

INSTANTIATE_TEST_SUITE_P(Options, BiStatTest,
                         testing::Values(BiStatCase{0x0054, 10}, BiStatCase{0x0056, 12}));

class BoosterTest : public ConnectControlTest, public testing::WithParamInterface<bool> {};

// With the booster option the public options are written once more and the booster gets its
// defaults; the record's own defaults were written once by the synchronisation.
TEST_P(BoosterTest, TheBoosterGetsItsDefaults) {
    const bool booster = GetParam();
    Build(1);
    Answer(kMatchedFirmware);
    Channel().Record().Set(envoption_layout::kOptionWord, booster ? 0x0080 : 0);
    window.tabsVisible = booster;
    Click(true);
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    std::size_t blocks = 0;
    for (const simulator::HostFrame& frame : Instrument().Frames())
        if (frame.lead == 'P') ++blocks;
    EXPECT_EQ(blocks, booster ? 2u : 1u);
    EXPECT_EQ(FirstFrame('B', 112) < Instrument().Frames().size(), booster);
    EXPECT_EQ(window.With("tabs repainted").size(), booster ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithout, BoosterTest, testing::Bool());

TEST_F(ConnectControlTest, AnInstrumentThatDoesNotAnswerReleasesTheButton) {
    Build(1);
    Instrument().SetSilent(true);
    Click(true);
    EXPECT_FALSE(window.buttonDown);
    EXPECT_EQ(Channel().State(), ChannelState::NotConnected);
    EXPECT_THAT(window.With("step"), ElementsAre(std::string("step ") + kSwitchOnText));
    EXPECT_EQ(window.caption, kConnectCaption);
    EXPECT_EQ(window.title, kProgramTitle);
    EXPECT_TRUE(window.deviceEnabled);
    // Tested twice, and nothing claimed a connection or asked the silent instrument more.
    std::size_t linkTests = 0;
    for (const simulator::HostFrame& frame : Instrument().Frames())
        if (frame.lead == 'A') ++linkTests;
    EXPECT_EQ(linkTests, 2u);
    EXPECT_EQ(FirstFrame('Q'), Instrument().Frames().size());
    EXPECT_THAT(slot.writes, IsEmpty());
    EXPECT_THAT(messages.Messages(), IsEmpty());
    // The device box shows the port's state again.
    EXPECT_EQ(window.With("device items").size(), 1u);
}

// The instrument pulled while the procedure waits to synchronise: the device check, which
// runs in that wait, closes the port, and the connect must not then claim a connection.
TEST_F(ConnectControlTest, AnInstrumentPulledDuringTheConnectIsNotConnected) {
    Build(1);
    Answer(kMatchedFirmware);
    bool pulled = false;
    const std::size_t actor = clock.AddActor([&] {
        if (pulled ||
            window.IndexOf(std::string("step ") + kSynchronizingText) == window.log.size())
            return;
        pulled = true;
        Instrument().Unplug();
        control->DeviceChanged();
    });
    Click(true);
    clock.RemoveActor(actor);
    ASSERT_TRUE(pulled);
    EXPECT_EQ(Channel().State(), ChannelState::NotConnected);
    EXPECT_FALSE(window.buttonDown);
    EXPECT_EQ(window.caption, kConnectCaption);
    EXPECT_THAT(slot.writes, testing::Not(testing::Contains("status 1")));
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// After a connect that failed, the box offers another instrument: Connect reaches the one
// chosen, not the one the failed connect left open.
TEST_F(ConnectControlTest, AfterAFailedConnectTheChosenInstrumentIsConnected) {
    Build(2);
    Instrument().SetSilent(true);
    Click(true);
    ASSERT_EQ(Channel().State(), ChannelState::NotConnected);
    ASSERT_TRUE(window.deviceEnabled);
    Channel().Despatcher().Port().SetSelectedEntry(1);
    window.deviceText = window.deviceItems.at(1).text;
    Instrument().SetSilent(false);
    Click(true);
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(Channel().Record().GetSerialNumber(), window.deviceItems.at(1).text);
    EXPECT_FALSE(instruments[1]->Frames().empty());
}

struct CtsCase {
    bool starts;
    std::vector<std::string> steps;
};

class CtsTest : public ConnectControlTest, public testing::WithParamInterface<CtsCase> {};

TEST_P(CtsTest, FirmwareIsStartedWhenCtsIsDown) {
    const CtsCase& c = GetParam();
    Build(1);
    Answer(kMatchedFirmware);
    simulator::SimulatedInstrument& instrument = Instrument();
    instrument.SetReady(false);
    const std::size_t actor = clock.AddActor([&instrument, starts = c.starts] {
        const auto& lines = instrument.ConsoleLines();
        if (starts && !lines.empty() && lines.back() == "firmware") instrument.SetReady(true);
    });
    const std::uint32_t start = clock.TickCount();
    Click(true);
    clock.RemoveActor(actor);
    EXPECT_THAT(instrument.ConsoleLines(), testing::Contains("firmware"));
    EXPECT_EQ(window.With("step"), c.steps);
    if (!c.starts) {
        EXPECT_GE(platform::TicksSince(start, clock.TickCount()), 5000u);
        EXPECT_LT(window.IndexOf("device enabled"), window.IndexOf("connect window closed"));
    }
}

const CtsCase kCtsCases[] = {
    {true, {std::string("step ") + kPowerUpText, std::string("step ") + kSynchronizingText}},
    // An instrument whose firmware did not start does not answer the link test either.
    {false,
     {std::string("step ") + kPowerUpText, std::string("step ") + kNotStartedText,
      std::string("step ") + kSwitchOnText}},
};

INSTANTIATE_TEST_SUITE_P(StartsOrNot, CtsTest, testing::ValuesIn(kCtsCases));

// A record made for another instrument (or the defaults) must not be written into the
// attached one: its options are read first. The instrument's own record is written as is.
struct RecordCase {
    const char* storedSerial;
    bool readsOptions;
};

class RecordTest : public ConnectControlTest, public testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, AForeignRecordTakesTheInstrumentsOptionsBeforeAnyBlockIsWritten) {
    const RecordCase& c = GetParam();
    Build(1);
    Answer(kMatchedFirmware);
    Channel().Record().SetText(envoption_layout::kStoredSerial, c.storedSerial);
    // The instrument holds other blocks than the record, so both cases write.
    Instrument().SetIdentity({'K', 'X', 'A', '0', '4', '0', '0', '1', 0xEF, 0xBE});
    Click(true);
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    const std::size_t none = Instrument().Frames().size();
    const std::size_t firstBlock = FirstFrame('P');
    ASSERT_LT(firstBlock, none) << "the record was not written";
    if (c.readsOptions) {
        EXPECT_LT(FirstFrame('Q', 214), firstBlock);
        EXPECT_LT(FirstFrame('Q', 215), firstBlock);
    } else {
        EXPECT_EQ(FirstFrame('Q', 214), none);
        EXPECT_EQ(FirstFrame('Q', 215), none);
    }
}

INSTANTIATE_TEST_SUITE_P(ForeignOrOwn, RecordTest,
                         testing::Values(RecordCase{"KXA07777", true},
                                         RecordCase{"KXA04001", false}));

TEST_F(ConnectControlTest, AForeignRecordIsNotWrittenWhenTheOptionsCannotBeRead) {
    Build(1);
    Answer(kMatchedFirmware);
    Instrument().OnFrame =
        [](const simulator::HostFrame& frame) -> std::optional<std::vector<std::uint8_t>> {
        if (frame.lead == 'Q' && !frame.body.empty() && frame.body[0] == 215)
            return std::vector<std::uint8_t>{};
        return std::nullopt;
    };
    Channel().Record().SetText(envoption_layout::kStoredSerial, "KXA07777");
    Click(true);
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(FirstFrame('P'), Instrument().Frames().size());
    EXPECT_FALSE(Channel().Record().Synchronized());
}

TEST_F(ConnectControlTest, DisconnectSendsTheCommandAndClearsTheSlot) {
    Build(1);
    Answer(kMatchedFirmware);
    Click(true);
    Instrument().ClearFrames();
    slot.writes.clear();
    window.log.clear();
    Click(false);
    ASSERT_FALSE(Instrument().Frames().empty());
    EXPECT_EQ(Instrument().Frames()[0], (simulator::HostFrame{'B', {kDisconnectCode, 0, 0, 0, 0}}));
    EXPECT_EQ(Channel().State(), ChannelState::NotConnected);
    EXPECT_FALSE(Channel().Despatcher().IsPortOpen());
    EXPECT_THAT(slot.writes, ElementsAre("name ", "status 0"));
    EXPECT_THAT(window.log, ElementsAre("device enabled", "title KelvoSoft", "caption Connect",
                                        "cell mode", "disconnected shown"));

    // And back again.
    Click(true);
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(slot.writes.back(), "status 1");
}

TEST_F(ConnectControlTest, ALiveLinkIgnoresADeviceChange) {
    Build(1);
    Answer(kMatchedFirmware);
    Click(true);
    window.log.clear();
    slot.writes.clear();
    control->DeviceChanged();
    EXPECT_THAT(window.log, IsEmpty());
    EXPECT_THAT(slot.writes, IsEmpty());
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
}

// The cable goes while a start sends its method: no run has begun, so the run before, over and
// saved, is not ended again, and the channel is left not connected.
TEST_F(ConnectControlTest, AnInstrumentUnpluggedDuringTheUploadOfAStartEndsNoRun) {
    Build(1);
    Answer(kMatchedFirmware);
    Click(true);
    simulator::RunModel model(Instrument(), clock, simulator::CellModel::Resistor(1000));
    run_model_test::Chronoamperometry(Channel().GetMethodParameters());
    ASSERT_TRUE(Channel().Start());
    for (int i = 0; i < 100 && Channel().State() == ChannelState::Measuring; ++i) Poll(100);
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    TkxResultlist& results = Channel().ResultList();
    const std::int32_t finished = results.Count();
    const TD_QRobject saved = results.GetResult(finished).IndexRecord;
    const std::string savedBytes = platform::ReadFileBytes(saved.Path);

    clock.Advance(60'000);
    run_model_test::LinearSweep(Channel().GetMethodParameters());  // a new array to send
    const std::uint64_t uploads = Instrument().MethodUploads();
    bool pulled = false;
    const std::size_t actor = clock.AddActor([&] {
        if (pulled || Instrument().MethodUploads() == uploads) return;
        pulled = true;
        Instrument().Unplug();
        control->DeviceChanged();  // the notification, handled inside the upload's wait
    });
    host.lines.clear();
    EXPECT_FALSE(Channel().Start());
    clock.RemoveActor(actor);
    ASSERT_TRUE(pulled);
    EXPECT_EQ(Channel().State(), ChannelState::NotConnected);
    EXPECT_EQ(results.GetResult(finished).IndexRecord.EndTime, saved.EndTime);
    EXPECT_EQ(platform::ReadFileBytes(saved.Path), savedBytes);
    // Told once, by the link.
    EXPECT_THAT(host.With("dialog"),
                ElementsAre("dialog Error, no connection: check USB cable, or turn on device"));
}

TEST_F(ConnectControlTest, AnUnpluggedIdleInstrumentLeavesTheChannelNotConnected) {
    Build(1);
    Answer(kMatchedFirmware);
    Click(true);
    slot.writes.clear();
    Instrument().Unplug();
    control->DeviceChanged();
    EXPECT_EQ(Channel().State(), ChannelState::NotConnected);
    EXPECT_FALSE(Channel().Despatcher().IsPortOpen());
    EXPECT_THAT(slot.writes, ElementsAre("name ", "status 0"));
    EXPECT_FALSE(window.buttonDown);
    EXPECT_TRUE(window.deviceEnabled);
    EXPECT_EQ(window.caption, kConnectCaption);
    EXPECT_LT(window.IndexOf("activate"), window.log.size());

    // Plugged in again, it connects as before.
    Instrument().Replug();
    Channel().Despatcher().Port().EnumerateDevices(window.deviceItems);
    Click(true);
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
    EXPECT_EQ(slot.writes.back(), "status 1");
}

TEST_F(ConnectControlTest, PotentialLimitsFollowTheInstrument) {
    Build(1);
    Tmethodparameters& method = Channel().GetMethodParameters();
    const long double emax = Channel().Record().MaxPotential();
    control->ApplyPotentialLimits();
    int limited = 0;
    for (std::int32_t i = 1; i <= method.Count() && i <= 98; ++i) {
        Tmethodparameter& p = method.Param(i);
        Tmethodparameter* target = nullptr;
        if (p.Working.Id >= 32 && p.Working.Id <= 35) target = &p;
        if (p.Working.Id == 211) target = &p.ChildSet->Param(1);
        if (target == nullptr) continue;
        SCOPED_TRACE(p.Working.Name);
        EXPECT_EQ(target->Working.Max, static_cast<double>(emax));
        EXPECT_EQ(target->Working.Min, static_cast<double>(-emax));
        ++limited;
    }
    EXPECT_EQ(limited, 5);

    // Other potentials keep their own limits; a smaller instrument narrows them again.
    const auto named = [&method](std::string_view name) -> Tmethodparameter& {
        for (std::int32_t i = 1; i <= method.Count(); ++i)
            if (method.Param(i).Working.Name == name) return method.Param(i);
        ADD_FAILURE() << "no parameter " << name;
        return method.Param(1);
    };
    const double eStepMax = named("E step").Working.Max;
    ConnectControl::ApplyPotentialLimits(method, 2.5L);
    EXPECT_EQ(named("E step").Working.Max, eStepMax);
    EXPECT_EQ(named("Vertex 2").Working.Min, -2.5);
}

// The cable is pulled while a chronoamperometry runs: the run ends as runs end, its points so
// far are kept and saved, and the channel is no longer connected.
TEST_F(ConnectControlTest, AnUnplugMidRunEndsTheRunWithItsPointsSaved) {
    Build(1);
    simulator::RunModel model(Instrument(), clock, simulator::CellModel::Resistor(1000));
    control->FirmwareCheck = false;
    Click(true);
    Ttorvane0& channel = Channel();
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    run_model_test::Chronoamperometry(channel.GetMethodParameters());
    ASSERT_TRUE(channel.Start());
    for (int i = 0; i < 5; ++i) Poll(100);
    TkxResultlist& results = channel.ResultList();
    ASSERT_EQ(results.Count(), 1);
    const std::int32_t points = results.GetResult(1).Count();
    ASSERT_GT(points, 10);
    ASSERT_EQ(channel.State(), ChannelState::Measuring);

    slot.writes.clear();
    host.lines.clear();
    Instrument().Unplug();
    control->DeviceChanged();
    EXPECT_EQ(channel.State(), ChannelState::NotConnected);
    EXPECT_THAT(host.With("dialog"),
                ElementsAre("dialog The instrument of channel 1 was removed during the run; the "
                            "run was ended and its points saved. Plug it in and connect again."));
    EXPECT_THAT(slot.writes, testing::Contains("status 0"));
    EXPECT_EQ(slot.writes.back(), "status 0");
    EXPECT_FALSE(window.buttonDown);
    EXPECT_EQ(channel.Despatcher().Mode(), LinkMode::Closed);
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.GetResult(1).Count(), points);
    EXPECT_FALSE(results.GetResult(1).Recording);

    const std::filesystem::path saved = results.GetResult(1).IndexRecord.Path;
    ASSERT_TRUE(std::filesystem::exists(saved)) << saved;
    results.Clear();
    results.LoadDataFile(saved);
    ASSERT_EQ(results.Count(), 1);
    EXPECT_EQ(results.GetResult(1).Count(), points);

    // Polls after the loss read nothing and change nothing.
    Poll(200);
    EXPECT_EQ(channel.State(), ChannelState::NotConnected);
}

// Both instruments pulled while they measure, channel 2 not the one shown: its run ends too,
// and both have ended, points saved, before the first box, which runs the event loop, tells of
// one. Each channel is told of once.
TEST_F(ConnectControlTest, UnpluggedInstrumentsEndEveryRunBeforeTheFirstBox) {
    Build(2);
    simulator::RunModel first(*instruments[0], clock, simulator::CellModel::Resistor(1000));
    simulator::RunModel second(*instruments[1], clock, simulator::CellModel::Resistor(1000));
    for (std::int32_t c = 1; c <= 2; ++c) {
        ASSERT_NO_FATAL_FAILURE(Connect(c));
        run_model_test::Chronoamperometry(channels->GetChannel(c).GetMethodParameters());
        ASSERT_TRUE(channels->GetChannel(c).Start());
    }
    for (int i = 0; i < 5; ++i) Poll(100);

    std::vector<std::string> atFirstBox;
    host.whileDialogShows = [&] {
        for (std::int32_t c = 1; c <= 2; ++c) {
            Ttorvane0& channel = channels->GetChannel(c);
            atFirstBox.push_back(std::to_string(c) +
                                 (channel.State() == ChannelState::NotConnected ? " gone" : "") +
                                 (channel.ResultList().GetResult(1).Recording ? " recording" : ""));
        }
    };
    host.lines.clear();
    for (auto& instrument : instruments) instrument->Unplug();
    control->DeviceChanged();
    EXPECT_THAT(atFirstBox, ElementsAre("1 gone", "2 gone"));
    EXPECT_THAT(host.With("dialog"),
                ElementsAre("dialog The instrument of channel 1 was removed during the run; the "
                            "run was ended and its points saved. Plug it in and connect again.",
                            "dialog The instrument of channel 2 was removed during the run; the "
                            "run was ended and its points saved. Plug it in and connect again."));
    for (std::int32_t c = 1; c <= 2; ++c) {
        SCOPED_TRACE(c);
        const std::filesystem::path saved =
            channels->GetChannel(c).ResultList().GetResult(1).IndexRecord.Path;
        EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
    }
}

// The box that tells of a silent instrument runs the event loop; the user, asked to check the
// cable, unplugs it meanwhile. The channel stays without an instrument after the box.
TEST_F(ConnectControlTest, AnInstrumentUnpluggedWhileTheSilenceBoxShowsLeavesNoChannelIdle) {
    Build(1);
    control->FirmwareCheck = false;
    Click(true);
    Ttorvane0& channel = Channel();
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    run_model_test::Chronoamperometry(channel.GetMethodParameters());
    std::vector<std::uint8_t> point(18, 0);
    point[0] = 'D';
    point[1] = 16;
    Instrument().SetScanScript({{100, point}, {200, point}, {3'000'000, {'D', 0}}});
    ASSERT_TRUE(channel.Start());
    host.whileDialogShows = [&] {
        Instrument().Unplug();
        control->DeviceChanged();
    };
    for (int i = 0; i < 3000 && channel.State() == ChannelState::Measuring; ++i) Poll(100);
    EXPECT_THAT(host.With("dialog"), testing::Contains(testing::HasSubstr("sent nothing for")));
    EXPECT_EQ(channel.State(), ChannelState::NotConnected);
    EXPECT_FALSE(window.buttonDown);
}

}  // namespace
