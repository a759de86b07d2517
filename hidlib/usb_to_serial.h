#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "hidlib/byte_ring.h"
#include "hidlib/hid_clock.h"
#include "hidlib/hid_device.h"

namespace kxhid {

class TraceLog;

// One open instrument as a serial byte link. A worker thread of its own reads the device's
// input reports into the receive ring and drains the send ring into output reports; the
// exports read the receive ring, fill the send ring and send feature reports on the callers'
// threads, in the reports of hid_reports.h. Created and destroyed by the device manager; the
// destructor stops the worker.
class USBToSerial {
public:
    static constexpr std::uint32_t kDefaultLatencyMs = 10;
    // Errors in a row after which the worker gives the device up.
    static constexpr int kErrorsInARow = 3;

    // Takes the opened device, sizes the rings and sends sub-command 1. clock and trace outlive
    // the object.
    USBToSerial(std::unique_ptr<HidDevice> device, std::size_t receiveSize, std::size_t sendSize,
                IHidClock& clock, TraceLog& trace);
    ~USBToSerial();
    USBToSerial(const USBToSerial&) = delete;
    USBToSerial& operator=(const USBToSerial&) = delete;

    // Resets the device and starts the worker unless it runs; it stops by itself when the
    // device goes.
    void Start();
    // Stops the worker and waits for it to end (within one read slice and one report write).
    void Stop();

    bool IsOpen() const { return device_->IsOpen(); }
    const std::string& Path() const { return device_->Path(); }
    const std::string& SerialNumber() const { return device_->SerialNumber(); }

    // Device reset (sub-command 6), then both rings emptied.
    void Reset();
    // Empties the named rings without a reset.
    void EmptyRings(bool receive, bool send);
    // Puts as many bytes as fit into the send ring and wakes the worker; returns the count.
    std::uint32_t Write(std::span<const std::uint8_t> bytes);
    // Takes up to destination.size() bytes; a part-filled request first waits up to the
    // latency since a read last found the ring empty. Returns the count.
    std::uint32_t Read(std::span<std::uint8_t> destination);
    std::uint32_t ReceiveFill() const { return static_cast<std::uint32_t>(receive_.Fill()); }

    // Feature report 3 with sub-command and argument (little-endian in bytes 2..5).
    HidIo SendCommand(std::uint8_t subCommand, std::uint32_t argument);
    // Reads feature report 4 into *statusWord.
    HidIo ReadStatusWord(std::uint32_t* statusWord);
    // Requests count bytes of device data and waits for them (see KX_ReadDeviceData).
    bool ReadDeviceData(std::uint32_t selector, std::uint32_t count, std::uint8_t* destination);

    void SetLatency(std::uint32_t ms) { latencyMs_.store(ms); }
    void SetReadTimeout(std::uint32_t ms) { readTimeoutMs_.store(ms); }
    std::uint32_t ReadTimeout() const { return readTimeoutMs_.load(); }

    // Serial bytes dropped because the receive ring had no room for their report.
    std::uint64_t DroppedBytes() const { return droppedBytes_.load(); }
    // Input reports whose length byte said more than 61.
    std::uint64_t ClampedReports() const { return clampedReports_.load(); }

private:
    void Run();
    // Writes output reports while the send ring holds bytes; false when the worker must end.
    bool SendStep(int& errors);
    void TakeInput(std::span<const std::uint8_t> report);

    std::unique_ptr<HidDevice> device_;
    IHidClock& clock_;
    TraceLog& trace_;
    ByteRing receive_;
    ByteRing send_;
    std::mutex receiveLock_;  // guards the receive ring's moves and its emptying
    std::mutex sendLock_;     // guards the send ring's moves and its emptying
    std::atomic<bool> running_{false};
    std::atomic<std::uint32_t> latencyMs_{kDefaultLatencyMs};
    std::atomic<std::uint32_t> readTimeoutMs_{0};
    std::atomic<std::uint32_t> lastEmptyTick_;
    std::atomic<std::uint64_t> droppedBytes_{0};
    std::atomic<std::uint64_t> clampedReports_{0};
    std::mutex deviceDataLock_;  // guards the three device-data fields below
    std::uint8_t* deviceDataDestination_ = nullptr;
    std::uint32_t deviceDataExpected_ = 0;
    std::uint32_t deviceDataTick_ = 0;  // tick of the latest answer piece
    std::thread worker_;
};

}  // namespace kxhid
