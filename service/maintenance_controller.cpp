/*
 * Carries out the actions of the maintenance window on one channel and keeps the texts they
 * produce in a set of labels. The check actions fill the labels, and the window reads them back
 * afterwards. Uploads that need the link to themselves run inside WithLinkLeftToUpload, which
 * takes the link away from normal use and returns it. The offset calibrations share RunRoutines,
 * while the frequency-response calibration is a callback that has to be set beforehand.
 */
#include "service/maintenance_controller.h"

#include <initializer_list>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoption_layout.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/clock.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/scope_exit.h"
#include "service/maintenance_texts.h"

namespace {

constexpr std::uint16_t kMeasurementOffsetRoutine = 1;
constexpr std::uint16_t kMeasurementOffsetSecondRoutine = 11;
constexpr std::uint16_t kAppliedOffsetRoutine = 2;
constexpr std::uint16_t kBoosterOffsetRoutine = 41;
constexpr std::int32_t kServiceAccessLevel = 2;

}  // namespace

IMaintenanceUploads::~IMaintenanceUploads() = default;

MaintenanceController::MaintenanceController(Ttorvane0& channel, platform::IClock& clock,
                                             platform::IMessageSink& messages,
                                             IMaintenanceUploads& uploads)
    : channel_(channel), clock_(clock), messages_(messages), uploads_(uploads) {}

bool MaintenanceController::OffersPacketTransfer() const {
    return channel_.Configurator().AccessLevel() == kServiceAccessLevel;
}

void MaintenanceController::CheckDevice() {
    const TEnvoptionfile& record = channel_.Record();
    labels_.serial = SerialLabel(record.GetSerialNumber());
    labels_.powerMode = PowerModeLabel(record.Get(envoption_layout::kUsbSerialKind));
    // Both lines start as not set, which DeviceStateText would show as "No firmware, startup
    // mode".
    bool cts = false;
    bool dsr = false;
    channel_.Despatcher().GetModemLines(cts, dsr);
    labels_.deviceState = DeviceStateText(cts, dsr);
    labels_.designation = InstrumentDesignation(record.Flags());
}

void MaintenanceController::CheckFirmware() {
    TQVBdirectcontrol& direct = channel_.DirectControl();
    static_cast<void>(direct.SetIdleSampling(false));
    Tdespatch& link = channel_.Despatcher();
    // The second check runs only when the first one fails, so a single missed answer is not
    // reported as "Not synchronized".
    const bool synchronized = link.CheckSynchronized() || link.CheckSynchronized();
    labels_.synchronization = SynchronizationText(synchronized);
    labels_.firmwareVersion = platform::IntToStr(channel_.FirmwareVersion());
    static_cast<void>(direct.SetIdleSampling(true));
}

void MaintenanceController::StartDevice() {
    Tdespatch& link = channel_.Despatcher();
    if (!link.IsPortOpen()) link.SetPortOpen(true);
    // The port is asked again because opening it can fail without an exception; the message here
    // depends on that second answer.
    if (!link.IsPortOpen()) {
        messages_.ShowMessage(platform::MessageKind::Error, kNoDeviceAvailable);
        return;
    }
    // Bytes left over from earlier traffic are dropped first, so that they are not taken for the
    // answer to the connection test.
    link.FlushInput();
    if (link.TestConnection()) return;
    // Reached only when the instrument did not answer. The start is judged by a second connection
    // test, not by the call itself.
    link.SetFirmwareRunning(true);
    if (!link.TestConnection())
        messages_.ShowMessage(platform::MessageKind::Error, kCouldNotStartFirmware);
}

void MaintenanceController::SynchronizeDevice() {
    channel_.DirectControl().Synchronize(synchronize_mode::kAll);
}

void MaintenanceController::RebootDevice() { static_cast<void>(channel_.DirectControl().Reboot()); }

void MaintenanceController::WithLinkLeftToUpload(const std::function<void()>& upload) {
    TQVBdirectcontrol& direct = channel_.DirectControl();
    Tdespatch& link = channel_.Despatcher();
    static_cast<void>(direct.SetIdleSampling(false));
    link.SetMode(LinkMode::Silent);
    // Declared before the upload runs, so it also acts when the upload throws. It undoes the two
    // steps in reverse: the link is Ready again before the idle sampling command is sent over it.
    const platform::ScopeExit giveBack([&direct, &link] {
        link.SetMode(LinkMode::Ready);
        static_cast<void>(direct.SetIdleSampling(true));
    });
    upload();
}

void MaintenanceController::FirmwareUpgrade() {
    WithLinkLeftToUpload([this] { uploads_.UploadFirmware(); });
}

void MaintenanceController::UploadChosenFile() {
    WithLinkLeftToUpload([this] {
        // The file is chosen with the link already silent. Cancelling gives an empty path, sends
        // nothing and still passes through the give-back.
        const std::filesystem::path file = uploads_.ChooseUploadFile();
        if (!file.empty()) uploads_.UploadFile(file);
    });
}

void MaintenanceController::PacketTransfer() {
    WithLinkLeftToUpload([this] { uploads_.TransferFiles(); });
}

// Unlike the other uploads, this one leaves the link mode and idle sampling as they are.
void MaintenanceController::ConfigUpgrade() { uploads_.UploadConfiguration(); }

// For {1, 11} this runs routine 1, waits 400 ms, runs routine 11, waits 400 ms and reads back
// once. The wait after the last routine matters too: without it the read-back would follow that
// routine at once.
void MaintenanceController::RunRoutines(std::initializer_list<std::uint16_t> routines) {
    for (const std::uint16_t routine : routines) {
        channel_.InstrumentControl().RunCalibration(routine, 0);
        clock_.Sleep(kCalibrationWaitMs);
    }
    channel_.DirectControl().Synchronize(synchronize_mode::kCalibrationRead);
}

void MaintenanceController::CalibrateMeasurementOffset() {
    RunRoutines({kMeasurementOffsetRoutine, kMeasurementOffsetSecondRoutine});
}

void MaintenanceController::CalibrateAppliedOffset() { RunRoutines({kAppliedOffsetRoutine}); }

void MaintenanceController::CalibrateBoosterOffset() { RunRoutines({kBoosterOffsetRoutine}); }

void MaintenanceController::CalibrateFrequencyResponse() {
    // Checked before the question, since calling an empty std::function throws.
    if (!FraCalibration) {
        messages_.ShowMessage(platform::MessageKind::Error, kFraCalibrationMissing);
        return;
    }
    if (!messages_.AskYesNo(kFraCalibrationQuestion)) return;
    if (OnBusy) OnBusy(true);
    // Created after the question, so a "no" raises neither OnBusy call. It fires at the end of the
    // function, which keeps the window busy during the synchronisation below as well.
    const platform::ScopeExit done([this] {
        if (OnBusy) OnBusy(false);
    });
    if (FraCalibration())
        channel_.DirectControl().Synchronize(synchronize_mode::kCalibrationWritten);
}

// Lasts until something switches sampling on again; CheckFirmware and the uploads that silence the
// link both do so when they finish.
void MaintenanceController::DisableIdleSampling() {
    static_cast<void>(channel_.DirectControl().SetIdleSampling(false));
}
