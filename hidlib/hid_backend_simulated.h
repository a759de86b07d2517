#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "hidlib/hid_backend.h"
#include "hidlib/hid_clock.h"

namespace kxhid {

class SimulatedHidBackend;

// A report the host sent to a simulated device.
struct SimulatedReport {
    enum class Kind { Output, Feature };
    Kind kind = Kind::Output;
    std::vector<std::uint8_t> bytes;  // with the report id, at the length the host sent

    bool operator==(const SimulatedReport&) const = default;
};

// One simulated HID device: records what the host sends, answers as scripted, and can carry a
// device model through its hooks. Owned by its backend; a reference stays valid as long as the
// backend lives. Every member is safe from any thread.
class SimulatedHidDevice {
public:
    SimulatedHidDevice(SimulatedHidBackend& owner, HidDeviceInfo info);
    SimulatedHidDevice(const SimulatedHidDevice&) = delete;
    SimulatedHidDevice& operator=(const SimulatedHidDevice&) = delete;

    const HidDeviceInfo& Info() const { return info_; }

    // --- Input the device sends ---
    // Serial bytes as report-1 inputs of at most 61 payload bytes each.
    void SendSerial(std::span<const std::uint8_t> bytes);
    // One input report as given (padded to 63 bytes), for malformed ones.
    void SendRawInput(std::vector<std::uint8_t> report);
    // Output reports come back as report-1 inputs with the same payload.
    void SetLoopback(bool on);

    // --- Answers ---
    // The status word of feature report 4 (bit 0 set: DSR off, bit 1 set: CTS off).
    void SetStatusWord(std::uint32_t word);
    // Feature report 4 cannot be read.
    void SetStatusReadFails(bool fails);
    // Feature reports cannot be written.
    void SetFeatureWritesFail(bool fails);
    // The next reads / writes fail with an error other than unplugging.
    void FailNextIo(unsigned reads, unsigned writes);
    // Opening fails while set.
    void SetOpenFails(bool fails);
    // The answer to a device-data request (feature report 5), sent as report-6 inputs of at
    // most 61 bytes; without one the device stays silent.
    void SetDeviceDataAnswer(
        std::function<std::vector<std::uint8_t>(std::uint32_t selector, std::uint32_t count)>
            answer);

    // --- What the host did ---
    // Output and written feature reports, in the order they came.
    std::vector<SimulatedReport> Traffic() const;
    void ClearTraffic();
    // The payloads of the output reports, one entry per report.
    std::vector<std::vector<std::uint8_t>> OutputPayloads() const;
    std::size_t OpenConnections() const;
    // The reads begun on the device's connections so far.
    std::size_t ReadsStarted() const;

    // --- The cable ---
    // Unplugged: the device leaves the enumeration and every call on its open connections
    // answers Gone. Replug brings it back for new connections only.
    void Unplug();
    void Replug();
    bool IsPresent() const;

    // A device model behind the reports. Set before the device is opened; called without the
    // backend's lock, on whichever thread moved the report, so a model serialises itself.
    std::function<void(std::span<const std::uint8_t> report)> OnOutput;
    std::function<void(std::span<const std::uint8_t> report)> OnFeature;
    // Fills the answer of feature report 4; false: unreadable.
    std::function<bool(std::span<std::uint8_t> report)> OnStatusRead;
    // Before every read and at every step of the simulated clock: the model may send input.
    std::function<void()> OnPoll;

private:
    friend class SimulatedHidBackend;
    friend class SimulatedHidConnection;

    SimulatedHidBackend& owner_;
    const HidDeviceInfo info_;
    // All below guarded by the owner's mutex.
    bool present_ = true;
    unsigned generation_ = 0;  // a connection made before a replug stays gone
    std::deque<std::vector<std::uint8_t>> input_;
    std::vector<SimulatedReport> traffic_;
    bool loopback_ = false;
    std::uint32_t statusWord_ = 0;
    bool statusReadFails_ = false;
    bool featureWritesFail_ = false;
    bool openFails_ = false;
    unsigned failReads_ = 0;
    std::size_t readsStarted_ = 0;
    unsigned failWrites_ = 0;
    std::function<std::vector<std::uint8_t>(std::uint32_t, std::uint32_t)> deviceDataAnswer_;
    std::size_t openConnections_ = 0;
    std::size_t waitingReaders_ = 0;
    bool wakePending_ = false;
};

// HID devices in memory for tests and benchmarks.
class SimulatedHidBackend : public IHidBackend {
public:
    SimulatedHidBackend();
    ~SimulatedHidBackend() override;

    // Adds a device at the end of the enumeration.
    SimulatedHidDevice& AddDevice(HidDeviceInfo info);
    // An instrument at path with the instruments' USB identity.
    SimulatedHidDevice& AddInstrument(const std::string& path, const std::string& serial);

    std::vector<HidDeviceInfo> Enumerate() override;
    std::unique_ptr<IHidConnection> Open(const std::string& path, std::string* error) override;

    // Waits (real time, at most 5 s) until a reader waits on every open connection of a
    // present device with nothing queued and no wake pending: the workers have taken in all
    // there is. A connection nobody reads (its worker gave up) keeps this waiting 5 s.
    bool WaitIdle();
    // Lets every device's model act (OnPoll).
    void Tick();
    // Asks condition again each time something changes, for at most 5 s of real time.
    bool WaitUntil(const std::function<bool()>& condition);

private:
    friend class SimulatedHidDevice;
    friend class SimulatedHidConnection;

    bool IdleLocked() const;

    mutable std::mutex mutex_;  // guards the state of every device
    std::condition_variable changed_;
    std::vector<std::unique_ptr<SimulatedHidDevice>> devices_;
};

// Virtual time for the library over a simulated backend: a sleep lets the workers take in
// what is there, moves time on, lets the devices act and waits for the workers again, so
// tests run time-outs and latencies in virtual time without racing the workers.
class SimulatedHidClock : public IHidClock {
public:
    explicit SimulatedHidClock(SimulatedHidBackend& backend) : backend_(backend) {}

    std::uint32_t TickCount() override { return tick_.load(); }
    void Sleep(std::uint32_t ms) override;

private:
    SimulatedHidBackend& backend_;
    std::atomic<std::uint32_t> tick_{0};
};

}  // namespace kxhid
