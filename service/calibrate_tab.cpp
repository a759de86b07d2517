/*
 * Drives the calibrations of the active channel's instrument, each as a blocking sequence on the
 * caller's thread. Most steps run between two SetBusy calls, which tell the window and the
 * instrument's configuration that a test is in progress. The routines started by number end with
 * the result read back from the instrument, while the impedance sequence works in the record and
 * sends its result out.
 */
#include "service/calibrate_tab.h"

#include "channel/torvane0.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "platform/clock.h"

namespace {

constexpr std::uint8_t kToneVolume = 128;
constexpr std::uint8_t kToneDuration = 10;
constexpr std::uint32_t kDcStepWaitMs = 400;

void Tone(TQVBdirectcontrol& direct, std::uint16_t hz) {
    (void)direct.PlayTone(hz, kToneVolume, kToneDuration);
}

}  // namespace

CalibrateTab::CalibrateTab(Ttorvane0& channel, platform::IClock& clock)
    : channel_(channel), clock_(clock) {}

// Only entering the busy state clears the abort flag, so a caller can still read it after the run.
// Messages are pumped last, which lets the window show the new state before a blocking step
// starts.
void CalibrateTab::SetBusy(bool busy, std::string_view text) {
    if (busy) abort = false;
    channel_.DeviceConf().SetTestRun(busy);
    if (OnBusy) OnBusy(busy, busy ? text : std::string_view("Done"));
    clock_.ProcessMessages();
}

void CalibrateTab::GeneralDc() {
    Tinstrumentcontrol& control = channel_.InstrumentControl();
    SetBusy(true, "Calibrating DC, please wait");
    control.RunCalibration(1, 0);
    const bool mirlo = channel_.Record().Flags().IsMirlo;
    bool finished = true;
    for (std::uint16_t routine : {11, 2, 12, 19, 22, 15}) {
        clock_.Sleep(kDcStepWaitMs);
        // The flag is tested after the wait, so an abort set by then still prevents the routine
        // that is next in line.
        if (abort) {
            finished = false;
            break;
        }
        // The skip comes after the wait, so a Mirlo spends the 400 ms of routine 2 as well.
        if (routine == 2 && mirlo) continue;
        control.RunCalibration(routine, 0);
    }
    // An aborted run skips the read-back and the tone but still leaves the busy state below.
    if (finished) (void)channel_.DirectControl().ReadCalibration();
    SetBusy(false, {});
    if (finished) Tone(channel_.DirectControl(), 500);
}

void CalibrateTab::SingleRoutine(std::string_view text, std::uint16_t routine,
                                 std::uint16_t toneHz) {
    SetBusy(true, text);
    channel_.InstrumentControl().RunCalibration(routine, 0);
    (void)channel_.DirectControl().ReadCalibration();
    SetBusy(false, {});
    // This follows the end of the busy state: the cell connection is changed first, then the main
    // window restores its own mode over it.
    if (routine == calibration_routine::kElectrometer) {
        channel_.InstrumentControl().SetCellConnection(1, false);
        if (ApplyCellMode) ApplyCellMode();
    }
    Tone(channel_.DirectControl(), toneHz);
}

void CalibrateTab::Electrometer() {
    SingleRoutine("Calibrating Electrometer, please wait", calibration_routine::kElectrometer, 500);
}

void CalibrateTab::BiStat() {
    SingleRoutine("Calibrating BiStat, please wait", calibration_routine::kBiStat, 6500);
}

void CalibrateTab::LinScan() {
    SingleRoutine("Calibrating LinScan, please wait", calibration_routine::kLinScan, 500);
}

// Unlike the other numbered routines, this one has no busy state, read-back or tone.
void CalibrateTab::OffsetTrim() {
    channel_.InstrumentControl().RunCalibration(calibration_routine::kOffsetTrim, 0);
}

void CalibrateTab::Impedance() {
    if (!CalibrateFra) return;
    SetBusy(true, "Calibrating FRA, please wait");
    TQVBdirectcontrol& direct = channel_.DirectControl();
    bool ran = false;
    // Whatever the sequence throws, the page leaves its busy state and the test-run flag.
    try {
        ran = CalibrateFra();
        // The sequence leaves its fits in the record, so the block is written here and not read
        // back.
        if (ran) (void)direct.WriteCalibration();
    } catch (...) {
        SetBusy(false, {});
        throw;
    }
    SetBusy(false, {});
    if (ran) Tone(direct, 500);
}

void CalibrateTab::ApplyNewValues() { channel_.DirectControl().Synchronize(4); }

void CalibrateTab::SetDefault() {
    // The record has to hold the defaults before the synchronisation sends it.
    channel_.Record().SetCalibrationDefaults();
    channel_.DirectControl().Synchronize(synchronize_mode::kCalibrationWritten);
}
