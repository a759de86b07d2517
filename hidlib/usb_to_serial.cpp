#include "hidlib/usb_to_serial.h"

#include <algorithm>
#include <array>
#include <string>

#include "hidlib/hid_reports.h"
#include "hidlib/trace_log.h"

namespace kxhid {

using namespace report;

namespace {

// The worker reads in slices this long, so it looks at its send ring and its stop flag at
// least this often even when no wake comes; well inside the 20 ms the link relies on.
constexpr std::uint32_t kReadSliceMs = 5;
constexpr std::uint32_t kDeviceDataPollMs = 100;
constexpr std::uint32_t kDeviceDataSilenceMs = 1000;

}  // namespace

USBToSerial::USBToSerial(std::unique_ptr<HidDevice> device, std::size_t receiveSize,
                         std::size_t sendSize, IHidClock& clock, TraceLog& trace)
    : device_(std::move(device)),
      clock_(clock),
      trace_(trace),
      receive_(receiveSize),
      send_(sendSize),
      lastEmptyTick_(clock.TickCount()) {
    (void)SendCommand(kOpened, 0);
}

USBToSerial::~USBToSerial() {
    Stop();
    device_->Close();
}

void USBToSerial::Start() {
    if (running_.exchange(true)) return;
    // The start's device reset is made here rather than first thing on the new thread: a
    // thread that got going late would otherwise empty bytes the caller wrote after the open.
    Reset();
    worker_ = std::thread([this] { Run(); });
}

void USBToSerial::Stop() {
    running_.store(false);
    device_->Wake();
    if (worker_.joinable()) worker_.join();
}

void USBToSerial::Reset() {
    (void)SendCommand(kDeviceReset, 0);
    EmptyRings(true, true);
}

void USBToSerial::EmptyRings(bool receive, bool send) {
    std::scoped_lock lock(receiveLock_, sendLock_);
    if (receive) receive_.Clear();
    if (send) send_.Clear();
}

std::uint32_t USBToSerial::Write(std::span<const std::uint8_t> bytes) {
    std::size_t accepted = 0;
    {
        std::lock_guard lock(sendLock_);
        accepted = std::min(bytes.size(), send_.Free());
        send_.Put(bytes.first(accepted));
    }
    // Woken on every write, sending or not: a wake costs one flag, and skipping it while the
    // worker is about to clear its sending flag could leave these bytes waiting a read slice.
    if (accepted > 0) device_->Wake();
    return static_cast<std::uint32_t>(accepted);
}

std::uint32_t USBToSerial::Read(std::span<std::uint8_t> destination) {
    const std::size_t fill = receive_.Fill();
    if (fill == 0) {
        lastEmptyTick_.store(clock_.TickCount());
        return 0;
    }
    const std::uint32_t latency = latencyMs_.load();
    if (fill < destination.size()) {
        while (receive_.Fill() < destination.size() &&
               TicksSince(lastEmptyTick_.load(), clock_.TickCount()) < latency)
            clock_.Sleep(1);
    }
    std::lock_guard lock(receiveLock_);
    return static_cast<std::uint32_t>(receive_.Get(destination));
}

HidIo USBToSerial::SendCommand(std::uint8_t subCommand, std::uint32_t argument) {
    std::array<std::uint8_t, kCommandFeatureBytes> feature{kCommandFeature, subCommand};
    WriteU32(feature, 2, argument);
    return device_->SetFeature(feature);
}

HidIo USBToSerial::ReadStatusWord(std::uint32_t* statusWord) {
    std::array<std::uint8_t, kStatusFeatureBytes> feature{kStatusFeature};
    const HidIo result = device_->GetFeature(feature);
    *statusWord = ReadU32(feature, kStatusWordAt);
    return result;
}

bool USBToSerial::ReadDeviceData(std::uint32_t selector, std::uint32_t count,
                                 std::uint8_t* destination) {
    // Every way out forgets the destination under the lock, so a piece that comes late is
    // dropped instead of written into a buffer the caller has taken back.
    const auto finish = [this](bool result) {
        std::lock_guard lock(deviceDataLock_);
        deviceDataDestination_ = nullptr;
        deviceDataExpected_ = 0;
        return result;
    };
    {
        std::lock_guard lock(deviceDataLock_);
        deviceDataDestination_ = destination;
        deviceDataExpected_ = count;
    }
    std::array<std::uint8_t, kDeviceDataRequestBytes> request{kDeviceDataRequest,
                                                              kDeviceDataSubCommand};
    WriteU32(request, 2, selector);
    WriteU32(request, 6, count);
    if (device_->SetFeature(request) != HidIo::Ok) return finish(false);
    {
        std::lock_guard lock(deviceDataLock_);
        deviceDataTick_ = clock_.TickCount();
    }
    for (;;) {
        clock_.Sleep(kDeviceDataPollMs);
        std::lock_guard lock(deviceDataLock_);
        if (deviceDataExpected_ == 0) break;
        if (TicksSince(deviceDataTick_, clock_.TickCount()) > kDeviceDataSilenceMs) {
            deviceDataDestination_ = nullptr;
            deviceDataExpected_ = 0;
            return false;
        }
    }
    return finish(true);
}

void USBToSerial::Run() {
    std::array<std::uint8_t, kBytes> report{};
    int errors = 0;
    while (running_.load() && device_->IsOpen()) {
        if (!SendStep(errors)) break;
        std::size_t received = 0;
        switch (device_->Read(report, kReadSliceMs, &received)) {
            case HidIo::Ok:
                errors = 0;
                TakeInput(std::span(report).first(received));
                break;
            case HidIo::Timeout:
                // The device answered the read as a quiet device does: errors apart in time
                // are not errors in a row.
                errors = 0;
                break;
            case HidIo::Gone:  // the open flag fell; the loop ends
                break;
            case HidIo::Failed:
                ++errors;
                break;
        }
        if (errors >= kErrorsInARow) {
            trace_.Call("worker: " + device_->Path() + " gave three errors in a row, closed");
            device_->MarkGone();
        }
    }
}

bool USBToSerial::SendStep(int& errors) {
    // One report in flight at a time: each write returns when its report has gone. Bytes put
    // in meanwhile are found by the loop's next look at the ring.
    std::array<std::uint8_t, kBytes> report{};
    while (!send_.Empty()) {
        if (!running_.load() || !device_->IsOpen()) return false;
        report.fill(0);
        report[0] = kOutput;
        {
            std::lock_guard lock(sendLock_);
            report[1] =
                static_cast<std::uint8_t>(send_.Get(std::span(report).subspan(2, kPayloadBytes)));
        }
        if (report[1] == 0) break;  // emptied by a reset meanwhile
        const HidIo result = device_->WriteReport(report);
        if (result == HidIo::Ok) {
            errors = 0;
        } else if (result == HidIo::Gone || ++errors >= kErrorsInARow) {
            if (result != HidIo::Gone)
                trace_.Call("worker: " + device_->Path() + " gave three errors in a row, closed");
            device_->MarkGone();
            return false;
        }
    }
    return true;
}

void USBToSerial::TakeInput(std::span<const std::uint8_t> report) {
    if (report.size() < 2) return;
    std::size_t n = report[1];
    if (n > kPayloadBytes || n > report.size() - 2) {
        n = std::min(kPayloadBytes, report.size() - 2);
        ++clampedReports_;
        trace_.Call("worker: input report with length " + std::to_string(report[1]) + " cut to " +
                    std::to_string(n));
    }
    const std::span<const std::uint8_t> payload = report.subspan(2, n);
    if (report[0] == kSerialInput) {
        bool stored = false;
        {
            std::lock_guard lock(receiveLock_);
            stored = receive_.Put(payload);
        }
        if (!stored) {
            droppedBytes_ += n;
            trace_.Call("worker: receive ring full, " + std::to_string(n) + " bytes dropped");
        }
    } else if (report[0] == kDeviceDataInput) {
        std::lock_guard lock(deviceDataLock_);
        if (deviceDataExpected_ == 0 || deviceDataDestination_ == nullptr) return;
        const std::uint32_t take =
            std::min<std::uint32_t>(static_cast<std::uint32_t>(n), deviceDataExpected_);
        std::copy_n(payload.begin(), take, deviceDataDestination_);
        deviceDataDestination_ += take;
        deviceDataExpected_ -= take;
        deviceDataTick_ = clock_.TickCount();
    }
}

}  // namespace kxhid
