// The device maintenance window's logic on a channel of the simulated instrument: labels,
// start, firmware check, the link handed to uploads and given back, and the calibrations.

#include "service/maintenance_controller.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "platform/message_sink.h"
#include "service/maintenance_texts.h"
#include "tests/service/service_test_support.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAre;
using testing::IsEmpty;
using Frames = std::vector<HostFrame>;

// Records which window was asked for and the link's mode at that moment; can fail the
// transfer by throwing, as a window whose port broke would.
class RecordingUploads : public IMaintenanceUploads {
public:
    // Keeps the link by reference, so the mode is read when an upload is asked for and not when
    // this object is built; the link has to outlive it.
    explicit RecordingUploads(Tdespatch& link) : link_(link) {}
    void UploadFirmware() override { Note("firmware"); }
    // Leaves no entry in calls, so a cancelled choice, given as an empty path, shows up there as
    // no call.
    std::filesystem::path ChooseUploadFile() override { return chosen; }
    void UploadFile(const std::filesystem::path& file) override { Note("file " + file.string()); }
    void TransferFiles() override { Note("packets"); }
    void UploadConfiguration() override { Note("config"); }

    std::filesystem::path chosen;
    bool fail = false;
    std::vector<std::string> calls;
    std::vector<LinkMode> modes;

private:
    // Records before it throws, so a failing transfer still leaves its call and the link's mode
    // for the test to check.
    void Note(const std::string& call) {
        calls.push_back(call);
        modes.push_back(link_.Mode());
        if (fail) throw std::runtime_error("transfer broke");
    }
    Tdespatch& link_;
};

class MaintenanceTest : public service_test::ConnectedServiceTest {
protected:
    // The channel comes from the base fixture, so its SetUp has to run before the recorder and the
    // controller are built on it.
    void SetUp() override {
        ConnectedServiceTest::SetUp();
        uploads = std::make_unique<RecordingUploads>(Channel().Despatcher());
        maintenance = std::make_unique<MaintenanceController>(Channel(), clock, messages, *uploads);
        // Notes the clock for each frame the instrument receives and returns an empty optional, so
        // it supplies no reply of its own. ticks[i] then belongs to the i-th frame, as long as
        // ticks is cleared where Sent() starts afresh.
        Instrument().OnFrame = [this](const HostFrame&) {
            ticks.push_back(clock.TickCount());
            return std::optional<std::vector<std::uint8_t>>();
        };
    }
    void TearDown() override {
        maintenance.reset();
        ConnectedServiceTest::TearDown();
    }

    platform::RecordingMessageSink messages;
    std::unique_ptr<RecordingUploads> uploads;
    std::unique_ptr<MaintenanceController> maintenance;
    std::vector<std::uint32_t> ticks;
};

// The second body byte is the switch: 0 turns idle sampling off, 1 turns it on.
const HostFrame kIdleOff{'C', {52, 0, 0, 0, 0}};
const HostFrame kIdleOn{'C', {52, 1, 0, 0, 0}};

// The flags and the handshake line are set before the call and the labels read after it. No frame
// may go out, so the check has to manage without asking the instrument.
TEST_F(MaintenanceTest, CheckDeviceShowsTheRecordAndThePortLines) {
    Channel().Record().Flags().IsPellix = true;
    Channel().Record().Flags().HasFRA = true;
    Instrument().SetHandshake(true);
    maintenance->CheckDevice();
    const MaintenanceLabels& labels = maintenance->Labels();
    EXPECT_EQ(labels.serial, "SN : A04001");
    EXPECT_EQ(labels.powerMode, "Powermode : self powered");
    EXPECT_EQ(labels.deviceState, DeviceStateText(true, true));
    EXPECT_EQ(labels.designation, "Torvane.Pellix+FRA");
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(MaintenanceTest, CheckFirmwareSwitchesIdleSamplingAroundTheIdentityExchange) {
    Channel().FirmwareVersionWord = 812;
    maintenance->CheckFirmware();
    const Frames sent = Sent();
    // Stops the test before sent[1] is read from too short a list. Only the first, second and last
    // frames are pinned, so the identity exchange may take several frames.
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front(), kIdleOff);
    EXPECT_EQ(sent[1].lead, 'J');
    EXPECT_EQ(sent.back(), kIdleOn);
    EXPECT_EQ(maintenance->Labels().firmwareVersion, "812");
    EXPECT_EQ(maintenance->Labels().synchronization,
              SynchronizationText(Channel().Record().Synchronized()));
}

TEST_F(MaintenanceTest, StartDeviceStartsTheFirmwareOnlyWhenTheLinkTestFails) {
    maintenance->StartDevice();
    EXPECT_THAT(Sent(), ElementsAre(HostFrame{'A', {}}));
    EXPECT_THAT(messages.Messages(), IsEmpty());

    // A silent instrument: the firmware is started from the boot shell, then the message.
    Instrument().SetSilent(true);
    maintenance->StartDevice();
    EXPECT_THAT(Instrument().ConsoleLines(), testing::Contains("firmware"));
    // Exactly one message: the first StartDevice added none, so this one comes from the silent
    // run.
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{platform::MessageKind::Error,
                                              std::string(kCouldNotStartFirmware)}));
}

TEST_F(MaintenanceTest, UploadsGetASilentLinkAndGiveReadyAndIdleSamplingBack) {
    struct Case {
        const char* name;
        void (MaintenanceController::*command)();
        const char* call;
    };
    const Case cases[] = {
        {"Firmware upgrade", &MaintenanceController::FirmwareUpgrade, "firmware"},
        {"Method 1", &MaintenanceController::UploadChosenFile, "file /tmp/x.bin"},
        {"Method 2", &MaintenanceController::PacketTransfer, "packets"},
    };
    uploads->chosen = "/tmp/x.bin";
    // Each command runs once normally and once with a throwing transfer; link mode and idle
    // sampling have to be restored both times, even though the exception reaches the caller.
    for (const bool fail : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fail ? " failing" : ""));
            uploads->fail = fail;
            uploads->calls.clear();
            uploads->modes.clear();
            if (fail)
                EXPECT_THROW((maintenance.get()->*c.command)(), std::runtime_error);
            else
                (maintenance.get()->*c.command)();
            EXPECT_THAT(uploads->calls, ElementsAre(c.call));
            EXPECT_THAT(uploads->modes, ElementsAre(LinkMode::Silent));
            EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
            // Sent() hands over only the frames since its last call, so each pass sees just its
            // own off and on pair.
            EXPECT_THAT(Sent(), ElementsAre(kIdleOff, kIdleOn));
        }
    }

    // A cancelled file choice uploads nothing and still gives the link back.
    uploads->fail = false;
    uploads->calls.clear();
    uploads->chosen.clear();
    maintenance->UploadChosenFile();
    EXPECT_THAT(uploads->calls, IsEmpty());
    EXPECT_EQ(Channel().Despatcher().Mode(), LinkMode::Ready);
    EXPECT_THAT(Sent(), ElementsAre(kIdleOff, kIdleOn));

    // The configuration upload leaves mode and idle sampling alone.
    maintenance->ConfigUpgrade();
    // modes still ends with the Silent of the last failing upload, as the cancelled choice added
    // no entry. Ready here can therefore only come from ConfigUpgrade.
    EXPECT_THAT(uploads->modes.back(), LinkMode::Ready);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(MaintenanceTest, OffsetCalibrationsWaitBetweenRoutinesThenReadTheBlockBack) {
    struct Case {
        const char* name;
        void (MaintenanceController::*command)();
        Frames routines;
    };
    const Case cases[] = {
        {"measurement",
         &MaintenanceController::CalibrateMeasurementOffset,
         {{'B', {1, 1, 0, 0, 0}}, {'B', {1, 11, 0, 0, 0}}}},
        {"applied", &MaintenanceController::CalibrateAppliedOffset, {{'B', {1, 2, 0, 0, 0}}}},
        {"booster", &MaintenanceController::CalibrateBoosterOffset, {{'B', {1, 41, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent() starts afresh for each case, so clearing ticks here keeps ticks[i] and sent[i] on
        // the same frame.
        ticks.clear();
        (maintenance.get()->*c.command)();
        const Frames sent = Sent();
        // More than the routines must have gone out, or sent[c.routines.size()] below would read
        // past the end.
        ASSERT_GT(sent.size(), c.routines.size());
        EXPECT_EQ(Frames(sent.begin(), sent.begin() + c.routines.size()), c.routines);
        // The read-back (mode 4) starts 400 ms after the last routine.
        EXPECT_EQ(sent[c.routines.size()].lead, 'Q');
        // Compares each frame with the one before, up to and including the read-back. For
        // measurement, with two routines, i is 1 and 2: the gap between the routines, then the gap
        // from the second routine to the 'Q' frame.
        for (std::size_t i = 1; i <= c.routines.size(); ++i)
            EXPECT_GE(ticks[i] - ticks[i - 1], MaintenanceController::kCalibrationWaitMs);
    }
}

TEST_F(MaintenanceTest, FraCalibrationRunsOnlyAfterYes) {
    int runs = 0;
    std::vector<bool> busy;
    maintenance->FraCalibration = [&runs] {
        ++runs;
        return true;
    };
    maintenance->OnBusy = [&busy](bool running) { busy.push_back(running); };
    // The answer is queued first because the question is asked and answered inside the call.
    messages.QueueAnswer(false);
    maintenance->CalibrateFrequencyResponse();
    EXPECT_EQ(runs, 0);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(busy, IsEmpty());
    EXPECT_THAT(messages.Messages(),
                ElementsAre(platform::Message{platform::MessageKind::Confirmation,
                                              std::string(kFraCalibrationQuestion)}));

    messages.QueueAnswer(true);
    maintenance->CalibrateFrequencyResponse();
    EXPECT_EQ(runs, 1);
    EXPECT_THAT(busy, ElementsAre(true, false));
    bool blockSent = false;
    // Looks for a 'P' frame anywhere in the traffic, so its place and number are left open.
    for (const HostFrame& frame : Sent()) blockSent = blockSent || frame.lead == 'P';
    EXPECT_TRUE(blockSent);
}

TEST_F(MaintenanceTest, ManualControlSendsItsCommands) {
    maintenance->RebootDevice();
    EXPECT_THAT(Sent(), ElementsAre(HostFrame{'C', {143, 0, 0, 0, 0}}));
    // Sets the link to Ready by hand, so the next check does not depend on the mode the reboot
    // leaves behind.
    Channel().Despatcher().SetMode(LinkMode::Ready);
    maintenance->DisableIdleSampling();
    EXPECT_THAT(Sent(), ElementsAre(kIdleOff));
}

}  // namespace
