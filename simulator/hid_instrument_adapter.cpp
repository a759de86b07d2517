/*
 * Puts a simulated instrument, which talks through an FTDI-style bridge, behind a simulated HID
 * device. Output reports become bridge writes, feature reports become line settings, a status read
 * returns the modem lines, and a poll carries waiting bytes back to the device. The handlers share
 * one bridge handle and take mutex_ before using it. Output, feature and poll handling first bring
 * the bridge's clock up to the HID clock.
 */
#include "simulator/hid_instrument_adapter.h"

#include <algorithm>
#include <array>
#include <vector>

#include "hidlib/hid_backend_simulated.h"
#include "hidlib/hid_clock.h"
#include "hidlib/hid_reports.h"

namespace simulator {

namespace {

using platform::FtStatus;

using namespace kxhid::report;

// The model is driven through the bridge calls; a refused call changes nothing there, which is
// what the model would see of a firmware that ignored the report.
void Ignore(FtStatus) {}

}  // namespace

HidInstrumentAdapter::HidInstrumentAdapter(kxhid::SimulatedHidDevice& device,
                                           kxhid::IHidClock& clock, InstrumentLine line)
    : device_(device), clock_(clock), bridge_(bridgeClock_), lastTick_(clock.TickCount()) {
    platform::SimulatedFtdiInfo info;
    info.serialNumber = device_.Info().serialNumber;
    platform::SimulatedFtdiDevice& bridgeDevice = bridge_.AddDevice(info);
    instrument_ = std::make_unique<SimulatedInstrument>(bridgeDevice, line);
    Ignore(bridge_.FT_Open(0, &handle_));
    // The firmware's own UART: fixed framing, bytes passed on at once.
    Ignore(bridge_.FT_SetDataCharacteristics(handle_, line.wordLength, line.stopBits, line.parity));
    Ignore(bridge_.FT_SetLatencyTimer(handle_, 0));
    bridge_.SetRecording(false);
    // Installed last, when the handle and the instrument they use exist.
    device_.OnOutput = [this](std::span<const std::uint8_t> report) { Output(report); };
    device_.OnFeature = [this](std::span<const std::uint8_t> report) { Feature(report); };
    device_.OnStatusRead = [this](std::span<std::uint8_t> report) { return StatusRead(report); };
    device_.OnPoll = [this] { Poll(); };
}

// The handlers capture this, so one left on the device would call into a destroyed adapter.
HidInstrumentAdapter::~HidInstrumentAdapter() {
    device_.OnOutput = nullptr;
    device_.OnFeature = nullptr;
    device_.OnStatusRead = nullptr;
    device_.OnPoll = nullptr;
}

void HidInstrumentAdapter::AddRunModel(CellModel cell) {
    std::lock_guard lock(mutex_);
    // Both the old model's handlers and the new one's are set on the same instrument: the old
    // one goes first, so that its destructor cannot clear what the new one installed.
    runModel_.reset();
    // Time already passed is spent before the new model exists, so it does not count as part of
    // its run.
    FollowClockLocked();
    runModel_ = std::make_unique<RunModel>(*instrument_, bridgeClock_, cell);
}

// Both ends go under one lock, so no handler here finds one unplugged and the other still present.
void HidInstrumentAdapter::Unplug() {
    std::lock_guard lock(mutex_);
    device_.Unplug();
    instrument_->Unplug();
}

// The caller holds mutex_. Only the difference is added: from tick 1000 to 1016 the bridge clock
// moves by 16.
void HidInstrumentAdapter::FollowClockLocked() {
    const std::uint32_t now = clock_.TickCount();
    bridgeClock_.Advance(kxhid::TicksSince(lastTick_, now));
    lastTick_ = now;
}

void HidInstrumentAdapter::Output(std::span<const std::uint8_t> report) {
    if (report.size() < 2 || report[0] != kOutput) return;
    // The count byte is capped by the payload present: in a 64-byte report a count of 70 passes 62
    // bytes on. The size check above keeps the subtraction from wrapping.
    const std::size_t n = std::min<std::size_t>(report[1], report.size() - 2);
    std::lock_guard lock(mutex_);
    FollowClockLocked();
    std::uint32_t written = 0;
    Ignore(
        bridge_.FT_Write(handle_, report.subspan(2, n), static_cast<std::uint32_t>(n), &written));
}

void HidInstrumentAdapter::Feature(std::span<const std::uint8_t> report) {
    // The baud rate reads up to byte 5, so every command must have that length.
    if (report.size() < 6 || report[0] != kCommandFeature) return;
    std::lock_guard lock(mutex_);
    FollowClockLocked();
    const std::uint8_t level = report[2];
    switch (report[1]) {
        case kFlowControl:
            Ignore(bridge_.FT_SetFlowControl(
                handle_, level != 0 ? platform::kFtFlowRtsCts : platform::kFtFlowNone, 0x11, 0x13));
            break;
        case kBaudRate:
            // Low byte first: 00 C2 01 00 is 0x1C200, or 115200 baud.
            Ignore(
                bridge_.FT_SetBaudRate(handle_, report[2] | (report[3] << 8) | (report[4] << 16) |
                                                    (static_cast<std::uint32_t>(report[5]) << 24)));
            break;
        case kRts:
            Ignore(level != 0 ? bridge_.FT_SetRts(handle_) : bridge_.FT_ClrRts(handle_));
            break;
        case kDtr:  // the firmware takes the level inverted
            Ignore(level == 0 ? bridge_.FT_SetDtr(handle_) : bridge_.FT_ClrDtr(handle_));
            break;
        case kDeviceReset:
            Ignore(bridge_.FT_ResetDevice(handle_));
            break;
        default:
            break;
    }
}

bool HidInstrumentAdapter::StatusRead(std::span<std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    std::uint32_t lines = 0;
    if (bridge_.FT_GetModemStatus(handle_, &lines) != FtStatus::Ok) return false;
    // A set bit means the line is off, so CTS on with DSR off gives kStatusDsrOff alone.
    const std::uint32_t word = ((lines & platform::kFtModemCts) == 0 ? kStatusCtsOff : 0) |
                               ((lines & platform::kFtModemDsr) == 0 ? kStatusDsrOff : 0);
    WriteU32(report, kStatusWordAt, word);
    return true;
}

void HidInstrumentAdapter::Poll() {
    std::lock_guard lock(mutex_);
    FollowClockLocked();
    std::uint32_t waiting = 0;
    if (bridge_.FT_GetQueueStatus(handle_, &waiting) != FtStatus::Ok || waiting == 0) return;
    std::vector<std::uint8_t> bytes(waiting);
    std::uint32_t read = 0;
    if (bridge_.FT_Read(handle_, bytes, waiting, &read) != FtStatus::Ok) return;
    // Cut to what was really read, or the zero filling would go out as data.
    bytes.resize(read);
    device_.SendSerial(bytes);
}

}  // namespace simulator
