/*
 * Plays HID devices in memory, with one mutex and one condition variable in the backend shared by
 * its devices and connections. Input travels from a Send call, the loopback, a device-data answer
 * or a model into the device's queue, where a connection's Read picks it up; what the host sends
 * goes into the traffic record and then to the model. Hooks run with the mutex released, because
 * they may call device methods that take it. Changes a waiter may depend on notify the condition
 * variable, which is how WaitIdle learns that the workers have caught up and lets the simulated
 * clock move on.
 */
#include "hidlib/hid_backend_simulated.h"

#include <algorithm>
#include <chrono>

#include "hidlib/hid_reports.h"

namespace kxhid {

using namespace report;

namespace {

// Bounds WaitIdle and WaitUntil, so a stuck worker makes them return false instead of hanging the
// test.
constexpr auto kLongestWait = std::chrono::seconds(5);

// Input reports of at most 61 payload bytes each.
std::vector<std::vector<std::uint8_t>> Reports(std::uint8_t id,
                                               std::span<const std::uint8_t> bytes) {
    // Each report is kBytes long: id, payload length, payload, then zeros. 130 bytes become three
    // reports with lengths 61, 61 and 8; no bytes give no report.
    std::vector<std::vector<std::uint8_t>> reports;
    for (std::size_t at = 0; at < bytes.size(); at += kPayloadBytes) {
        const std::size_t n = std::min(kPayloadBytes, bytes.size() - at);
        std::vector<std::uint8_t> report(kBytes, 0);
        report[0] = id;
        report[1] = static_cast<std::uint8_t>(n);
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, report.begin() + 2);
        reports.push_back(std::move(report));
    }
    return reports;
}

}  // namespace

// One open connection, read by a worker until the device goes.
class SimulatedHidConnection : public IHidConnection {
public:
    // Runs inside Open, which holds the backend's mutex and has already counted the connection, so
    // it must not lock.
    SimulatedHidConnection(SimulatedHidDevice& device, unsigned generation)
        : device_(device), backend_(device.owner_), generation_(generation) {}

    ~SimulatedHidConnection() override {
        // Takes the mutex, so a connection must not be destroyed by a thread that holds it. The
        // notification lets WaitIdle stop counting this connection.
        std::lock_guard lock(backend_.mutex_);
        --device_.openConnections_;
        backend_.changed_.notify_all();
    }

    HidIo Read(std::span<std::uint8_t> report, std::uint32_t timeoutMs,
               std::size_t* received) override {
        *received = 0;
        // Called before locking, since the model may send input from here and that takes the same
        // mutex; what it sends is ready for this very read.
        if (device_.OnPoll) device_.OnPoll();
        std::unique_lock lock(backend_.mutex_);
        ++device_.readsStarted_;
        backend_.changed_.notify_all();
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // The order of the checks is the priority: gone, scripted failure, input, wake,
            // time-out. Queued input thus wins over a wake, which stays pending for a later read.
            if (!LiveLocked()) return HidIo::Gone;
            if (device_.failReads_ > 0) {
                --device_.failReads_;
                return HidIo::Failed;
            }
            if (!device_.input_.empty()) {
                // A report longer than the caller's buffer is cut to fit, and its rest is lost
                // with the pop.
                const std::vector<std::uint8_t>& next = device_.input_.front();
                *received = std::min(next.size(), report.size());
                std::copy_n(next.begin(), *received, report.begin());
                device_.input_.pop_front();
                backend_.changed_.notify_all();
                return HidIo::Ok;
            }
            // One wake ends one read; clearing the flag also lets IdleLocked succeed again.
            if (device_.wakePending_) {
                device_.wakePending_ = false;
                backend_.changed_.notify_all();
                return HidIo::Timeout;
            }
            // Checked after the input, so a time-out of 0 still delivers a queued report and never
            // waits.
            if (timeoutMs == 0 || std::chrono::steady_clock::now() >= deadline)
                return HidIo::Timeout;
            // Raised only around the wait, under the mutex that wait_until releases: whoever sees
            // a waiting reader knows it had found nothing to take. The loop then checks everything
            // again, because changes to other devices wake it too.
            ++device_.waitingReaders_;
            backend_.changed_.notify_all();
            backend_.changed_.wait_until(lock, deadline);
            --device_.waitingReaders_;
        }
    }

    HidIo Write(std::span<const std::uint8_t> report) override {
        {
            std::lock_guard lock(backend_.mutex_);
            if (!LiveLocked()) return HidIo::Gone;
            // A scripted failure uses up one count and leaves no trace in the traffic, loopback or
            // model.
            if (device_.failWrites_ > 0) {
                --device_.failWrites_;
                return HidIo::Failed;
            }
            device_.traffic_.push_back(
                SimulatedReport{SimulatedReport::Kind::Output, {report.begin(), report.end()}});
            // The length byte is held to what really arrived: a 10-byte report claiming 61 payload
            // bytes echoes 8.
            if (device_.loopback_ && report.size() >= 2 && report[0] == kOutput) {
                const std::size_t n = std::min<std::size_t>(report[1], report.size() - 2);
                for (auto& echo : Reports(kSerialInput, report.subspan(2, n)))
                    device_.input_.push_back(std::move(echo));
            }
            backend_.changed_.notify_all();
        }
        if (device_.OnOutput) device_.OnOutput(report);
        return HidIo::Ok;
    }

    HidIo SetFeature(std::span<const std::uint8_t> report) override {
        // Copied under the lock and called without it, so the function may use the device and
        // SetDeviceDataAnswer may replace it meanwhile.
        std::function<std::vector<std::uint8_t>(std::uint32_t, std::uint32_t)> answer;
        {
            std::lock_guard lock(backend_.mutex_);
            if (!LiveLocked()) return HidIo::Gone;
            if (device_.featureWritesFail_) return HidIo::Failed;
            device_.traffic_.push_back(
                SimulatedReport{SimulatedReport::Kind::Feature, {report.begin(), report.end()}});
            if (!report.empty() && report[0] == kDeviceDataRequest)
                answer = device_.deviceDataAnswer_;
            backend_.changed_.notify_all();
        }
        if (answer) {
            // The request carries the selector at byte 2 and the count at byte 6. An empty answer
            // queues nothing, like a silent device.
            const std::vector<std::uint8_t> bytes = answer(ReadU32(report, 2), ReadU32(report, 6));
            std::lock_guard lock(backend_.mutex_);
            for (auto& piece : Reports(kDeviceDataInput, bytes))
                device_.input_.push_back(std::move(piece));
            backend_.changed_.notify_all();
        }
        if (device_.OnFeature) device_.OnFeature(report);
        return HidIo::Ok;
    }

    HidIo GetFeature(std::span<std::uint8_t> report) override {
        {
            std::lock_guard lock(backend_.mutex_);
            if (!LiveLocked()) return HidIo::Gone;
            // The status report is the only readable feature, and SetStatusReadFails wins over the
            // OnStatusRead hook.
            if (report.empty() || report[0] != kStatusFeature || device_.statusReadFails_)
                return HidIo::Failed;
            // Without a hook the scripted status word answers; with one, the word is ignored and
            // the hook fills the report after the lock is released.
            if (!device_.OnStatusRead) {
                WriteU32(report, kStatusWordAt, device_.statusWord_);
                return HidIo::Ok;
            }
        }
        return device_.OnStatusRead(report) ? HidIo::Ok : HidIo::Failed;
    }

    void Wake() override {
        std::lock_guard lock(backend_.mutex_);
        // The flag outlasts this call, so a wake that comes between two reads ends the next one
        // instead of being lost.
        device_.wakePending_ = true;
        backend_.changed_.notify_all();
    }

    std::string SerialNumber() override { return device_.info_.serialNumber; }

private:
    // The caller holds the mutex. A connection opened at generation 0 stays gone after Unplug and
    // Replug, because the device is then at generation 1.
    bool LiveLocked() const { return device_.present_ && device_.generation_ == generation_; }

    // References only: the backend, which owns the device, must outlive the connection.
    SimulatedHidDevice& device_;
    SimulatedHidBackend& backend_;
    const unsigned generation_;
};

SimulatedHidDevice::SimulatedHidDevice(SimulatedHidBackend& owner, HidDeviceInfo info)
    : owner_(owner), info_(std::move(info)) {}

void SimulatedHidDevice::SendSerial(std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(owner_.mutex_);
    for (auto& report : Reports(kSerialInput, bytes)) input_.push_back(std::move(report));
    owner_.changed_.notify_all();
}

void SimulatedHidDevice::SendRawInput(std::vector<std::uint8_t> report) {
    // Also cuts a longer report, so the queue holds nothing above kBytes.
    report.resize(kBytes, 0);
    std::lock_guard lock(owner_.mutex_);
    input_.push_back(std::move(report));
    owner_.changed_.notify_all();
}

void SimulatedHidDevice::SetLoopback(bool on) {
    std::lock_guard lock(owner_.mutex_);
    loopback_ = on;
}

void SimulatedHidDevice::SetStatusWord(std::uint32_t word) {
    std::lock_guard lock(owner_.mutex_);
    statusWord_ = word;
}

void SimulatedHidDevice::SetStatusReadFails(bool fails) {
    std::lock_guard lock(owner_.mutex_);
    statusReadFails_ = fails;
}

void SimulatedHidDevice::SetFeatureWritesFail(bool fails) {
    std::lock_guard lock(owner_.mutex_);
    featureWritesFail_ = fails;
}

void SimulatedHidDevice::FailNextIo(unsigned reads, unsigned writes) {
    std::lock_guard lock(owner_.mutex_);
    // The counts replace what was left of earlier ones. The notification makes a read that is
    // already waiting fail at once rather than at its next call.
    failReads_ = reads;
    failWrites_ = writes;
    owner_.changed_.notify_all();
}

std::size_t SimulatedHidDevice::ReadsStarted() const {
    std::lock_guard lock(owner_.mutex_);
    return readsStarted_;
}

void SimulatedHidDevice::SetOpenFails(bool fails) {
    std::lock_guard lock(owner_.mutex_);
    openFails_ = fails;
}

void SimulatedHidDevice::SetDeviceDataAnswer(
    std::function<std::vector<std::uint8_t>(std::uint32_t, std::uint32_t)> answer) {
    std::lock_guard lock(owner_.mutex_);
    deviceDataAnswer_ = std::move(answer);
}

std::vector<SimulatedReport> SimulatedHidDevice::Traffic() const {
    std::lock_guard lock(owner_.mutex_);
    return traffic_;
}

void SimulatedHidDevice::ClearTraffic() {
    std::lock_guard lock(owner_.mutex_);
    traffic_.clear();
}

std::vector<std::vector<std::uint8_t>> SimulatedHidDevice::OutputPayloads() const {
    std::lock_guard lock(owner_.mutex_);
    std::vector<std::vector<std::uint8_t>> payloads;
    for (const SimulatedReport& report : traffic_) {
        // Feature reports and outputs too short for a length byte are passed over; the length is
        // limited as in the loopback.
        if (report.kind != SimulatedReport::Kind::Output || report.bytes.size() < 2) continue;
        const std::size_t n = std::min<std::size_t>(report.bytes[1], report.bytes.size() - 2);
        payloads.emplace_back(report.bytes.begin() + 2,
                              report.bytes.begin() + 2 + static_cast<std::ptrdiff_t>(n));
    }
    return payloads;
}

std::size_t SimulatedHidDevice::OpenConnections() const {
    std::lock_guard lock(owner_.mutex_);
    return openConnections_;
}

void SimulatedHidDevice::Unplug() {
    std::lock_guard lock(owner_.mutex_);
    present_ = false;
    // Input not yet read is lost with the cable, while the traffic record stays. The notification
    // ends waiting reads with Gone.
    input_.clear();
    owner_.changed_.notify_all();
}

void SimulatedHidDevice::Replug() {
    std::lock_guard lock(owner_.mutex_);
    present_ = true;
    // Must change with present_ under one lock, or old connections would come alive again.
    ++generation_;
    owner_.changed_.notify_all();
}

bool SimulatedHidDevice::IsPresent() const {
    std::lock_guard lock(owner_.mutex_);
    return present_;
}

SimulatedHidBackend::SimulatedHidBackend() = default;

SimulatedHidBackend::~SimulatedHidBackend() = default;

SimulatedHidDevice& SimulatedHidBackend::AddDevice(HidDeviceInfo info) {
    std::lock_guard lock(mutex_);
    // Held by pointer, so the reference returned here survives when the vector grows.
    devices_.push_back(std::make_unique<SimulatedHidDevice>(*this, std::move(info)));
    return *devices_.back();
}

SimulatedHidDevice& SimulatedHidBackend::AddInstrument(const std::string& path,
                                                       const std::string& serial) {
    return AddDevice(HidDeviceInfo{path, kInstrumentVendorId, kInstrumentProductId, serial});
}

std::vector<HidDeviceInfo> SimulatedHidBackend::Enumerate() {
    std::lock_guard lock(mutex_);
    std::vector<HidDeviceInfo> infos;
    for (const auto& device : devices_)
        if (device->present_) infos.push_back(device->info_);
    return infos;
}

std::unique_ptr<IHidConnection> SimulatedHidBackend::Open(const std::string& path,
                                                          std::string* error) {
    std::lock_guard lock(mutex_);
    for (const auto& device : devices_) {
        // With two devices on one path, the first present one is opened.
        if (!device->present_ || device->info_.path != path) continue;
        // Leaves the loop for the same error as an unknown path.
        if (device->openFails_) break;
        // Counted in the same hold of the lock that reads the generation, so WaitIdle already
        // expects a reader from the new connection.
        ++device->openConnections_;
        return std::make_unique<SimulatedHidConnection>(*device, device->generation_);
    }
    if (error != nullptr) *error = "cannot open '" + path + "': no such device";
    return nullptr;
}

// The caller holds mutex_.
bool SimulatedHidBackend::IdleLocked() const {
    for (const auto& device : devices_) {
        // Every connection belongs to a worker, which reads it until the device goes; one
        // that has not read yet is still starting.
        if (!device->present_ || device->openConnections_ == 0) continue;
        if (!device->input_.empty() || device->wakePending_ || device->waitingReaders_ == 0)
            return false;
    }
    return true;
}

bool SimulatedHidBackend::WaitIdle() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kLongestWait, [this] { return IdleLocked(); });
}

void SimulatedHidBackend::Tick() {
    // The hooks run after the lock is released, on pointers that stay valid because devices are
    // added but not removed.
    std::vector<SimulatedHidDevice*> devices;
    {
        std::lock_guard lock(mutex_);
        for (const auto& device : devices_) devices.push_back(device.get());
    }
    for (SimulatedHidDevice* device : devices)
        if (device->OnPoll) device->OnPoll();
}

bool SimulatedHidBackend::WaitUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    // The condition runs unlocked, since it may call methods such as Traffic that lock. A change
    // just before the wait could therefore be missed, so each wait lasts at most 1 ms.
    while (!condition()) {
        std::unique_lock lock(mutex_);
        if (std::chrono::steady_clock::now() >= deadline) return false;
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

void SimulatedHidClock::Sleep(std::uint32_t ms) {
    // The order matters: at tick 100, Sleep(10) lets the workers finish what belongs to 100, moves
    // to 110, lets the models act at 110 and waits until their input is taken in.
    backend_.WaitIdle();
    tick_.fetch_add(ms);
    backend_.Tick();
    backend_.WaitIdle();
}

}  // namespace kxhid
