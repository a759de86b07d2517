#include "app/calibration_sequences.h"

#include <utility>

#include "channel/torvane0.h"
#include "instrument/fs_device.h"
#include "platform/message_sink.h"
#include "service/service_host.h"
#include "service/tbatchprocess.h"

ServiceCalibrationSequences::ServiceCalibrationSequences(IServiceHost& host,
                                                         std::function<void()> calibrateFastScan)
    : host_(host), calibrateFastScan_(std::move(calibrateFastScan)) {}

// A refusal has already been reported through the host, so its result is not needed here.
void ServiceCalibrationSequences::CalibrateACGains() {
    static_cast<void>(Tbatchprocess(host_).CalibrateACGains());
}

void ServiceCalibrationSequences::CalibrateACRanges() {
    static_cast<void>(Tbatchprocess(host_).CalibrateACRanges());
}

void ServiceCalibrationSequences::CalibrateFRA() {
    static_cast<void>(Tbatchprocess(host_).CalibrateFRAFromDefaults());
}

void ServiceCalibrationSequences::CalibrateFastScan() {
    if (!calibrateFastScan_) return;
    calibrateFastScan_();
    // The calibrations leave the values as they were when the board does not open, silently.
    if (!host_.GetChannel(0).FastScanDevice().BoardOpen())
        host_.Messages().ShowMessage(platform::MessageKind::Error, kFastScanBoardMissing);
}
