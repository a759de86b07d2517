#pragma once

#include <filesystem>
#include <functional>
#include <string>

class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The upload windows the device maintenance window opens, each shown modally until the user
// closes it; brought by the window layer.
class IMaintenanceUploads {
public:
    virtual ~IMaintenanceUploads();
    // "Firmware upgrade": the upload window prepared for firmware.
    virtual void UploadFirmware() = 0;
    // "Method 1": the file the user picks; empty when cancelled.
    virtual std::filesystem::path ChooseUploadFile() = 0;
    // "Method 1": the upload window prepared for the chosen file.
    virtual void UploadFile(const std::filesystem::path& file) = 0;
    // "Method 2": the packet-transfer window.
    virtual void TransferFiles() = 0;
    // "Config upgrade": the upload window prepared for the configuration.
    virtual void UploadConfiguration() = 0;
};

// What the device maintenance window shows after "Check device" and "Check firmware".
struct MaintenanceLabels {
    std::string serial = "SN";
    std::string powerMode = "Powermode";
    std::string deviceState = "Devicestate";
    std::string designation = "config";
    std::string firmwareVersion = "firmware version";
    std::string synchronization = "Synchronization";
};

// The device maintenance window's logic on the channel it was given (the active one; the
// window is modal, so it stays active): identity and state, firmware check, start,
// synchronisation and reboot, uploads with the link left to them, and the offset and FRA
// calibrations. Replies are not checked. Waits go through the clock. Created by the window
// for one use; channel, clock, messages and uploads outlive it. GUI thread only.
class MaintenanceController {
public:
    static constexpr std::uint32_t kCalibrationWaitMs = 400;

    MaintenanceController(Ttorvane0& channel, platform::IClock& clock,
                          platform::IMessageSink& messages, IMaintenanceUploads& uploads);

    // The frequency-response calibration of the calibration steps; false when it was refused
    // (it said why and changed nothing), so no calibration block is sent. Empty: not in this
    // build, and the FRA button says so.
    std::function<bool()> FraCalibration;
    // Raised with true before the FRA calibration and with false after it (the window
    // disables its panel meanwhile); skipped when empty.
    std::function<void(bool running)> OnBusy;

    const MaintenanceLabels& Labels() const { return labels_; }
    // "Method 2" is offered at the Service access level only.
    bool OffersPacketTransfer() const;

    void CheckDevice();
    void CheckFirmware();
    void StartDevice();
    void SynchronizeDevice();
    void RebootDevice();
    void FirmwareUpgrade();
    void UploadChosenFile();
    void PacketTransfer();
    void ConfigUpgrade();
    void CalibrateMeasurementOffset();
    void CalibrateAppliedOffset();
    void CalibrateBoosterOffset();
    void CalibrateFrequencyResponse();
    void DisableIdleSampling();

private:
    // Runs an upload with idle sampling off and the link silent, and gives the link Ready and
    // idle sampling back on every way out, a failed or raising transfer included.
    void WithLinkLeftToUpload(const std::function<void()>& upload);
    // The routines in order, each followed by the fixed wait, then the read-back.
    void RunRoutines(std::initializer_list<std::uint16_t> routines);

    Ttorvane0& channel_;
    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    IMaintenanceUploads& uploads_;
    MaintenanceLabels labels_;
};
