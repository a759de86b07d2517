/*
 * Simulates a bus of FTDI bridges in memory behind the D2XX calls, with injectable failures and an
 * optional record of calls and writes. Device code schedules bytes as timed runs, and these move
 * into the host's queue when a call such as FT_Read or FT_GetQueueStatus asks for them; no thread
 * or timer runs in between. Handles lead to devices through a map whose entries outlive an unplug,
 * marked dead until closed. Time comes from the given clock, and waits sleep on it a millisecond
 * at a time. Most handle calls pass through Begin for the checks and Log for the record.
 */
#include "platform/d2xx_simulated.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/clock.h"

namespace platform {

namespace {

// The divisor range of the bridges: below 183 baud the divisor overflows, above 3 Mbaud the
// UART cannot follow.
constexpr std::uint32_t kMinBaudRate = 183;
constexpr std::uint32_t kMaxBaudRate = 3'000'000;

// Accepts exactly one of the four words, so a combination of two modes is refused.
bool IsFlowControlWord(std::uint16_t word) {
    return word == kFtFlowNone || word == kFtFlowRtsCts || word == kFtFlowDtrDsr ||
           word == kFtFlowXonXoff;
}

}  // namespace

// Keeps a reference to the owner for its clock and its handle table, so a device must not outlive
// the SimulatedD2xx that holds it.
SimulatedFtdiDevice::SimulatedFtdiDevice(SimulatedD2xx& owner, SimulatedFtdiInfo info)
    : owner_(owner), info_(std::move(info)) {}

void SimulatedFtdiDevice::Send(std::span<const std::uint8_t> bytes) {
    Enter(owner_.NowMs(), bytes);
}

// The due time is fixed now, in 64-bit milliseconds, so a long delay cannot wrap. The latency
// timer still counts on top of it: with a delay of 50 and a latency of 16, a short message reaches
// the host 66 ms from now.
void SimulatedFtdiDevice::SendAfter(std::uint32_t delayMs, std::span<const std::uint8_t> bytes) {
    Enter(owner_.NowMs() + delayMs, bytes);
}

// Takes back output whose time has not come. Runs are sorted by time and their bytes lie in the
// same order, so cutting both from the back is enough. Bytes already due but still waiting for the
// latency timer or for RTS stay.
void SimulatedFtdiDevice::CancelScheduled() {
    const std::uint64_t nowMs = owner_.NowMs();
    while (runsHead_ != runs_.size() && runs_.back().atMs > nowMs) {
        output_.resize(output_.size() - runs_.back().count);
        runs_.pop_back();
    }
}

void SimulatedFtdiDevice::Unplug() { owner_.HandleUnplug(*this); }

void SimulatedFtdiDevice::Replug() { present_ = true; }

// Keeps three regions in output_: consumed bytes up to outputHead_, then hostBytes_ readable by
// the host, then the bytes of the runs from runsHead_ on. The counts of those runs must add up to
// the third region, and their times must rise strictly, or the offsets used elsewhere go wrong.
void SimulatedFtdiDevice::Enter(std::uint64_t atMs, std::span<const std::uint8_t> bytes) {
    // The empty check also keeps zero-length runs out: one alone at the front would give
    // ReleaseDue nothing to take, and its loop would not advance.
    if (!present_ || bytes.empty()) return;  // nothing leaves a device without power
    // Nearly always the bytes come after everything scheduled so far.
    if (runsHead_ == runs_.size() || runs_.back().atMs <= atMs) {
        output_.insert(output_.end(), bytes.begin(), bytes.end());
        if (runsHead_ != runs_.size() && runs_.back().atMs == atMs) {
            runs_.back().count += bytes.size();
        } else {
            runs_.push_back(TimedRun{atMs, bytes.size()});
        }
        return;
    }
    // Scheduled before later output: behind every byte due at or before atMs.
    std::size_t run = runsHead_;
    // Skips the consumed and readable bytes, then each earlier run. The scan needs no end check
    // because the last run is known to be later than atMs. With 3 bytes due at 10 and 2 at 30, a
    // message for 20 goes in after the first 3 and becomes the second run.
    std::size_t offset = outputHead_ + hostBytes_;
    while (runs_[run].atMs <= atMs) offset += runs_[run++].count;
    output_.insert(output_.begin() + static_cast<std::ptrdiff_t>(offset), bytes.begin(),
                   bytes.end());
    // A run with the same time is extended, not doubled, which keeps the times strictly rising.
    if (run > runsHead_ && runs_[run - 1].atMs == atMs) {
        runs_[run - 1].count += bytes.size();
    } else {
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(run),
                     TimedRun{atMs, bytes.size()});
    }
}

// Moves finished transfers from the runs into the host's queue by raising hostBytes_; the bytes
// themselves stay where they are. Must run before the queue is read or counted, since elapsed time
// has no effect until then.
void SimulatedFtdiDevice::ReleaseDue(std::uint64_t nowMs) {
    // Under RTS/CTS the bridge holds its output while the host says it cannot take more.
    if (settings_.flowControl == kFtFlowRtsCts && !settings_.rts) return;
    while (runsHead_ != runs_.size() && runs_[runsHead_].atMs <= nowMs) {
        // A transfer opens with its first byte and closes when it holds 62 bytes or when the
        // latency timer has run, whichever comes first.
        const std::uint64_t deadline = runs_[runsHead_].atMs + settings_.latencyMs;
        std::size_t filled = 0;
        std::uint64_t lastAtMs = 0;
        // Gathers what would travel in this transfer, including runs still in the future but
        // before the deadline. With a latency of 16, 40 bytes at 100 and 30 at 105 give 40 + 22 =
        // 62, complete at 105; the other 8 open the next transfer, due at 121.
        for (std::size_t run = runsHead_;
             run != runs_.size() && filled < kTransferBytes && runs_[run].atMs <= deadline; ++run) {
            filled += std::min(runs_[run].count, kTransferBytes - filled);
            lastAtMs = runs_[run].atMs;
        }
        // A full transfer leaves once its last byte has entered. A partial one waits for the
        // deadline, and by then each run counted in it is due as well.
        const bool full = filled == kTransferBytes && lastAtMs <= nowMs;
        if (!full && nowMs < deadline) return;
        hostBytes_ += filled;
        // Pays the transfer out of the front runs. The last one may be used in part and keeps its
        // time, which then opens the next transfer.
        while (filled != 0) {
            TimedRun& front = runs_[runsHead_];
            const std::size_t taken = std::min(front.count, filled);
            front.count -= taken;
            filled -= taken;
            if (front.count == 0) ++runsHead_;
        }
    }
    Compact();
}

// Tells when ReleaseDue would next move bytes, without moving any. The time may already have
// passed. Empty means that waiting alone brings nothing: no run is pending, or RTS is off under
// RTS/CTS. The gathering loop must stay in step with the one in ReleaseDue.
std::optional<std::uint64_t> SimulatedFtdiDevice::NextReleaseMs() const {
    if (settings_.flowControl == kFtFlowRtsCts && !settings_.rts) return std::nullopt;
    if (runsHead_ == runs_.size()) return std::nullopt;
    // The same transfer ReleaseDue closes: full with its last byte, else at the latency timer.
    const std::uint64_t deadline = runs_[runsHead_].atMs + settings_.latencyMs;
    std::size_t filled = 0;
    for (std::size_t run = runsHead_;
         run != runs_.size() && filled < kTransferBytes && runs_[run].atMs <= deadline; ++run) {
        filled += std::min(runs_[run].count, kTransferBytes - filled);
        if (filled == kTransferBytes) return runs_[run].atMs;
    }
    return deadline;
}

// Hands over released bytes and may return fewer than asked, down to 0. Runs not yet released are
// not touched, so callers run ReleaseDue first.
std::size_t SimulatedFtdiDevice::TakeHostBytes(std::span<std::uint8_t> buffer) {
    const std::size_t taken = std::min(buffer.size(), hostBytes_);
    if (taken == 0) return 0;
    std::memcpy(buffer.data(), output_.data() + outputHead_, taken);
    outputHead_ += taken;
    hostBytes_ -= taken;
    Compact();
    return taken;
}

// Discards the host's queue and each run already due, even one that the latency timer or RTS still
// holds back. Later runs keep their bytes and times.
void SimulatedFtdiDevice::DropSent(std::uint64_t nowMs) {
    outputHead_ += hostBytes_;
    hostBytes_ = 0;
    for (; runsHead_ != runs_.size() && runs_[runsHead_].atMs <= nowMs; ++runsHead_)
        outputHead_ += runs_[runsHead_].count;
    Compact();
}

// Drops everything, including output scheduled for later, which DropSent would keep.
void SimulatedFtdiDevice::ClearOutput() {
    output_.clear();
    outputHead_ = 0;
    hostBytes_ = 0;
    runs_.clear();
    runsHead_ = 0;
}

// Reclaims consumed space at the front of both vectors. The heads are reset together with the
// erase, so the live regions keep their meaning, but indices and pointers taken earlier are no
// longer valid.
void SimulatedFtdiDevice::Compact() {
    // Below this much consumed space moving the rest down costs more than it saves.
    constexpr std::size_t kMinReclaim = 4096;
    if (outputHead_ == output_.size()) {
        output_.clear();
        outputHead_ = 0;
    } else if (outputHead_ >= kMinReclaim && outputHead_ * 2 >= output_.size()) {
        // Reached when at least half is consumed, so no more bytes move down than are freed. A
        // head of 5000 in 9000 moves 4000 bytes; in 12000 it waits.
        output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(outputHead_));
        outputHead_ = 0;
    }
    if (runsHead_ == runs_.size()) {
        runs_.clear();
        runsHead_ = 0;
    } else if (runsHead_ >= kMinReclaim / sizeof(TimedRun) && runsHead_ * 2 >= runs_.size()) {
        runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(runsHead_));
        runsHead_ = 0;
    }
}

SimulatedD2xx::SimulatedD2xx(IClock& clock) : clock_(clock), lastTick_(clock.TickCount()) {}

SimulatedD2xx::~SimulatedD2xx() = default;

// Each device sits in its own allocation, so the returned reference stays valid while further
// devices are added.
SimulatedFtdiDevice& SimulatedD2xx::AddDevice(SimulatedFtdiInfo info) {
    devices_.push_back(std::make_unique<SimulatedFtdiDevice>(*this, std::move(info)));
    return *devices_.back();
}

// Also finds unplugged devices, unlike Listed. With equal serial numbers the one added first wins.
SimulatedFtdiDevice* SimulatedD2xx::FindDevice(std::string_view serialNumber) {
    for (const auto& device : devices_)
        if (device->info_.serialNumber == serialNumber) return device.get();
    return nullptr;
}

// Arms a failure for the next calls under exactly this name; both listing calls share
// FT_ListDevices. A new entry replaces one still pending for the same name, while a count of 0
// leaves it as it is.
void SimulatedD2xx::FailNext(std::string_view function, FtStatus status, unsigned times) {
    if (times == 0) return;
    failures_[std::string(function)] = {status, times};
}

// Adds the ticks since the last call to a 64-bit total, so due times can be compared without
// regard to the 32-bit counter. Calling it changes state, but two calls at the same tick give the
// same answer.
std::uint64_t SimulatedD2xx::NowMs() {
    const std::uint32_t tick = clock_.TickCount();
    nowMs_ += TicksSince(lastTick_, tick);
    lastTick_ = tick;
    return nowMs_;
}

// Answers how long a caller may wait before a read can yield something. An unknown or dead handle
// gives 0, as the read would fail without waiting. Empty means no release is in sight. A release
// at 116 asked about at 100 gives 16, and one already past gives 0.
std::optional<std::uint32_t> SimulatedD2xx::MsUntilHostBytes(FtHandle handle) {
    const auto found = handles_.find(handle);
    if (found == handles_.end() || !found->second.live) return 0;
    const SimulatedFtdiDevice& device = *found->second.device;
    if (device.HostQueueBytes() != 0) return 0;
    const std::optional<std::uint64_t> release = device.NextReleaseMs();
    if (!release) return std::nullopt;
    const std::uint64_t now = NowMs();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(
        *release > now ? *release - now : 0, std::numeric_limits<std::uint32_t>::max()));
}

// Built afresh on each call, so an index is a position among the devices present now. With the
// second of three unplugged, index 1 means the third.
std::vector<SimulatedFtdiDevice*> SimulatedD2xx::Listed() {
    std::vector<SimulatedFtdiDevice*> listed;
    for (const auto& device : devices_)
        if (device->present_) listed.push_back(device.get());
    return listed;
}

// Uses up one armed failure. With a count of 2, two calls fail and the entry is erased, so the
// third goes through.
FtStatus SimulatedD2xx::Injected(std::string_view function) {
    const auto found = failures_.find(function);
    if (found == failures_.end()) return FtStatus::Ok;
    const FtStatus status = found->second.first;
    if (--found->second.second == 0) failures_.erase(found);
    return status;
}

// Passes the status through so that callers can return it directly. The call record depends on
// recording_, but the error text does not.
FtStatus SimulatedD2xx::Log(std::string_view function, std::initializer_list<std::uint32_t> args,
                            FtStatus status, std::string text) {
    if (recording_)
        calls_.push_back(D2xxCall{std::string(function), std::vector<std::uint32_t>(args),
                                  std::move(text), status});
    // A successful call leaves the text of the last failure in place.
    if (status != FtStatus::Ok)
        lastError_ = std::string(function) + ": " + std::string(StatusText(status));
    return status;
}

// Sets the device pointer on Ok alone, so callers must check the status before using it. The
// handle is checked before the armed failures, so a call on a bad or dead handle does not use one
// up.
FtStatus SimulatedD2xx::Begin(std::string_view function, FtHandle handle,
                              SimulatedFtdiDevice** device) {
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return FtStatus::InvalidHandle;
    if (!found->second.live) return FtStatus::IoError;
    const FtStatus injected = Injected(function);
    if (injected != FtStatus::Ok) return injected;
    *device = found->second.device;
    return FtStatus::Ok;
}

// Common path of the calls that change line settings. A change must validate before it writes,
// because nothing is rolled back when it answers an error.
FtStatus SimulatedD2xx::Setting(std::string_view function, FtHandle handle,
                                std::initializer_list<std::uint32_t> args,
                                const std::function<FtStatus(FtLineSettings&)>& change) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin(function, handle, &device);
    if (status == FtStatus::Ok) status = change(device->settings_);
    Log(function, args, status);
    // Runs after the new settings are stored and logged, so the callback sees them in force and
    // calls it makes itself are recorded later.
    if (status == FtStatus::Ok && device->OnLineChange) device->OnLineChange(*device, function);
    return status;
}

bool SimulatedD2xx::IsLive(FtHandle handle) const {
    const auto found = handles_.find(handle);
    return found != handles_.end() && found->second.live;
}

// Ends the session but leaves its handle in the map: calls on it then answer IoError, not
// InvalidHandle, until it is closed. Replug does not revive it, so the host has to open the device
// again.
void SimulatedD2xx::HandleUnplug(SimulatedFtdiDevice& device) {
    device.present_ = false;
    device.open_ = false;
    for (auto& [handle, open] : handles_)
        if (open.device == &device) open.live = false;
    device.ClearOutput();
    device.settings_ = FtLineSettings{};
}

FtStatus SimulatedD2xx::ListDeviceCount(std::uint32_t* count) {
    FtStatus status = Injected("FT_ListDevices");
    if (status == FtStatus::Ok) *count = static_cast<std::uint32_t>(Listed().size());
    return Log("FT_ListDevices", {kFtListNumberOnly}, status);
}

FtStatus SimulatedD2xx::ListDeviceText(std::uint32_t index, bool serialNumber, std::string* text) {
    const std::uint32_t flags =
        kFtListByIndex | (serialNumber ? kFtOpenBySerialNumber : kFtOpenByDescription);
    FtStatus status = Injected("FT_ListDevices");
    if (status == FtStatus::Ok) {
        const std::vector<SimulatedFtdiDevice*> listed = Listed();
        if (index >= listed.size())
            status = FtStatus::DeviceNotFound;
        else
            *text =
                serialNumber ? listed[index]->info_.serialNumber : listed[index]->info_.description;
    }
    return Log("FT_ListDevices", {index, flags}, status);
}

// Allows one session per device; a second open answers DeviceNotOpened. Output already queued is
// kept, so bytes sent before the open can still be read.
FtStatus SimulatedD2xx::OpenDevice(SimulatedFtdiDevice* device, FtHandle* handle) {
    if (device == nullptr) return FtStatus::DeviceNotFound;
    if (device->open_) return FtStatus::DeviceNotOpened;
    // Numbers are not reused after a close, so an old handle cannot reach a newer session.
    const FtHandle opened = nextHandle_++;
    handles_[opened] = OpenHandle{device, true};
    device->open_ = true;
    // The driver programs the bridge afresh for each session.
    device->settings_ = FtLineSettings{};
    *handle = opened;
    return FtStatus::Ok;
}

FtStatus SimulatedD2xx::FT_Open(std::uint32_t deviceNumber, FtHandle* handle) {
    FtStatus status = Injected("FT_Open");
    if (status == FtStatus::Ok) {
        if (handle == nullptr) {
            status = FtStatus::InvalidParameter;
        } else {
            const std::vector<SimulatedFtdiDevice*> listed = Listed();
            status =
                OpenDevice(deviceNumber < listed.size() ? listed[deviceNumber] : nullptr, handle);
        }
    }
    return Log("FT_Open", {deviceNumber}, status);
}

// The flags must equal one of the two constants; both together are refused. The comparison is
// exact, and the first listed match is taken even when it is already open.
FtStatus SimulatedD2xx::FT_OpenEx(std::string_view name, std::uint32_t flags, FtHandle* handle) {
    FtStatus status = Injected("FT_OpenEx");
    if (status == FtStatus::Ok) {
        if (handle == nullptr ||
            (flags != kFtOpenBySerialNumber && flags != kFtOpenByDescription)) {
            status = FtStatus::InvalidParameter;
        } else {
            SimulatedFtdiDevice* match = nullptr;
            for (SimulatedFtdiDevice* device : Listed()) {
                const std::string& text = flags == kFtOpenBySerialNumber
                                              ? device->info_.serialNumber
                                              : device->info_.description;
                if (text == name) {
                    match = device;
                    break;
                }
            }
            status = OpenDevice(match, handle);
        }
    }
    return Log("FT_OpenEx", {flags}, status, std::string(name));
}

// Does not use Begin, because a handle whose device was pulled must still close with Ok. An armed
// failure leaves the handle open, so the close can be tried again.
FtStatus SimulatedD2xx::FT_Close(FtHandle handle) {
    const auto found = handles_.find(handle);
    FtStatus status = FtStatus::InvalidHandle;
    SimulatedFtdiDevice* device = nullptr;
    if (found != handles_.end()) {
        status = Injected("FT_Close");
        if (status == FtStatus::Ok) {
            // The session of a handle whose device was pulled has already ended.
            if (found->second.live) device = found->second.device;
            handles_.erase(found);
            if (device != nullptr) device->open_ = false;
        }
    }
    Log("FT_Close", {}, status);
    // For a dead handle the device stays null here, so a device pulled and perhaps opened anew
    // hears nothing of the old session's close.
    if (device != nullptr && device->OnLineChange) device->OnLineChange(*device, "FT_Close");
    return status;
}

// Waits until the full count is there or the read time-out has run. Running out of time is not an
// error: if 4 of 10 bytes came, the call answers Ok with 4. The size check keeps the subspan
// within the buffer.
FtStatus SimulatedD2xx::FT_Read(FtHandle handle, std::span<std::uint8_t> buffer,
                                std::uint32_t bytesToRead, std::uint32_t* bytesReturned) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin("FT_Read", handle, &device);
    std::uint32_t got = 0;
    if (status == FtStatus::Ok && (bytesReturned == nullptr || bytesToRead > buffer.size()))
        status = FtStatus::InvalidParameter;
    if (status == FtStatus::Ok) {
        const std::uint64_t start = NowMs();
        for (;;) {
            device->ReleaseDue(NowMs());
            got += static_cast<std::uint32_t>(
                device->TakeHostBytes(buffer.subspan(got, bytesToRead - got)));
            // Tested after a first attempt, so a time-out of 0 still delivers what is ready.
            if (got == bytesToRead || NowMs() - start >= device->settings_.readTimeoutMs) break;
            clock_.Sleep(1);
            // The device can be unplugged during the sleep, which resets its settings and output.
            // Bytes taken before that are still reported along with IoError.
            if (!IsLive(handle)) {
                status = FtStatus::IoError;
                break;
            }
        }
        *bytesReturned = got;
    }
    return Log("FT_Read", {bytesToRead, got}, status);
}

// Moves the whole block or nothing. Under RTS/CTS it waits for CTS, and when the write time-out
// runs first it answers Ok with 0 bytes written, so callers have to check the count.
FtStatus SimulatedD2xx::FT_Write(FtHandle handle, std::span<const std::uint8_t> buffer,
                                 std::uint32_t bytesToWrite, std::uint32_t* bytesWritten) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin("FT_Write", handle, &device);
    std::uint32_t moved = 0;
    if (status == FtStatus::Ok && (bytesWritten == nullptr || bytesToWrite > buffer.size()))
        status = FtStatus::InvalidParameter;
    if (status == FtStatus::Ok) {
        const std::uint64_t start = NowMs();
        bool clear = true;
        while (device->settings_.flowControl == kFtFlowRtsCts && !device->cts_) {
            if (NowMs() - start >= device->settings_.writeTimeoutMs) {
                clear = false;
                break;
            }
            clock_.Sleep(1);
            if (!IsLive(handle)) {
                status = FtStatus::IoError;
                clear = false;
                break;
            }
        }
        if (clear) moved = bytesToWrite;
        *bytesWritten = moved;
    }
    // Logged before the device gets the bytes, so calls made by its handler appear after the write
    // that caused them.
    Log("FT_Write", {bytesToWrite, moved}, status);
    if (moved > 0) {
        const std::span<const std::uint8_t> bytes = buffer.first(moved);
        if (recording_) {
            device->received_.insert(device->received_.end(), bytes.begin(), bytes.end());
            writeLog_.push_back(HostWrite{device->info_.serialNumber,
                                          std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                          clock_.TickCount()});
        }
        if (device->OnHostBytes) device->OnHostBytes(*device, bytes);
    }
    return status;
}

// Both limits are allowed: 183 passes, 182 is refused and the old rate stays.
FtStatus SimulatedD2xx::FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) {
    return Setting("FT_SetBaudRate", handle, {baudRate}, [&](FtLineSettings& s) {
        if (baudRate < kMinBaudRate || baudRate > kMaxBaudRate) return FtStatus::InvalidBaudRate;
        s.baudRate = baudRate;
        return FtStatus::Ok;
    });
}

// All three values are checked before the first is stored, so a refused call leaves the frame
// format unchanged.
FtStatus SimulatedD2xx::FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                  std::uint8_t stopBits, std::uint8_t parity) {
    return Setting("FT_SetDataCharacteristics", handle, {wordLength, stopBits, parity},
                   [&](FtLineSettings& s) {
                       if ((wordLength != kFtBits7 && wordLength != kFtBits8) ||
                           (stopBits != kFtStopBits1 && stopBits != kFtStopBits2) ||
                           parity > kFtParitySpace)
                           return FtStatus::InvalidParameter;
                       s.wordLength = wordLength;
                       s.stopBits = stopBits;
                       s.parity = parity;
                       return FtStatus::Ok;
                   });
}

// Choosing RTS/CTS takes effect beyond the stored word: ReleaseDue then depends on RTS and
// FT_Write on CTS. The XON and XOFF characters are just kept.
FtStatus SimulatedD2xx::FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                          std::uint8_t xon, std::uint8_t xoff) {
    return Setting("FT_SetFlowControl", handle, {flowControl, xon, xoff}, [&](FtLineSettings& s) {
        if (!IsFlowControlWord(flowControl)) return FtStatus::InvalidParameter;
        s.flowControl = flowControl;
        s.xon = xon;
        s.xoff = xoff;
        return FtStatus::Ok;
    });
}

// Empties the output, future runs included, but keeps the line settings and the session.
FtStatus SimulatedD2xx::FT_ResetDevice(FtHandle handle) {
    SimulatedFtdiDevice* device = nullptr;
    const FtStatus status = Begin("FT_ResetDevice", handle, &device);
    if (status == FtStatus::Ok) device->ClearOutput();
    Log("FT_ResetDevice", {}, status);
    if (status == FtStatus::Ok && device->OnLineChange)
        device->OnLineChange(*device, "FT_ResetDevice");
    return status;
}

FtStatus SimulatedD2xx::FT_SetDtr(FtHandle handle) {
    return Setting("FT_SetDtr", handle, {}, [](FtLineSettings& s) {
        s.dtr = true;
        return FtStatus::Ok;
    });
}

FtStatus SimulatedD2xx::FT_ClrDtr(FtHandle handle) {
    return Setting("FT_ClrDtr", handle, {}, [](FtLineSettings& s) {
        s.dtr = false;
        return FtStatus::Ok;
    });
}

FtStatus SimulatedD2xx::FT_SetRts(FtHandle handle) {
    return Setting("FT_SetRts", handle, {}, [](FtLineSettings& s) {
        s.rts = true;
        return FtStatus::Ok;
    });
}

// Under RTS/CTS this stops further releases, while bytes already in the host's queue stay
// readable. The held runs follow at the first release after RTS is set again.
FtStatus SimulatedD2xx::FT_ClrRts(FtHandle handle) {
    return Setting("FT_ClrRts", handle, {}, [](FtLineSettings& s) {
        s.rts = false;
        return FtStatus::Ok;
    });
}

FtStatus SimulatedD2xx::FT_GetModemStatus(FtHandle handle, std::uint32_t* modemStatus) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin("FT_GetModemStatus", handle, &device);
    if (status == FtStatus::Ok && modemStatus == nullptr) status = FtStatus::InvalidParameter;
    if (status == FtStatus::Ok)
        *modemStatus = (device->cts_ ? kFtModemCts : 0) | (device->dsr_ ? kFtModemDsr : 0);
    return Log("FT_GetModemStatus", {}, status);
}

FtStatus SimulatedD2xx::FT_SetChars(FtHandle handle, std::uint8_t eventChar,
                                    std::uint8_t eventCharEnabled, std::uint8_t errorChar,
                                    std::uint8_t errorCharEnabled) {
    return Setting("FT_SetChars", handle,
                   {eventChar, eventCharEnabled, errorChar, errorCharEnabled},
                   [&](FtLineSettings& s) {
                       s.eventChar = eventChar;
                       s.eventCharEnabled = eventCharEnabled != 0;
                       s.errorChar = errorChar;
                       s.errorCharEnabled = errorCharEnabled != 0;
                       return FtStatus::Ok;
                   });
}

FtStatus SimulatedD2xx::FT_Purge(FtHandle handle, std::uint32_t mask) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin("FT_Purge", handle, &device);
    // Refuses an empty mask and unknown bits. A mask with the transmit bit alone is valid and
    // changes nothing.
    if (status == FtStatus::Ok && (mask == 0 || (mask & ~(kFtPurgeRx | kFtPurgeTx)) != 0))
        status = FtStatus::InvalidParameter;
    // Host writes reach the device at once, so only the receive side holds anything. Output
    // scheduled for later has not entered the bridge yet and survives.
    if (status == FtStatus::Ok && (mask & kFtPurgeRx) != 0) device->DropSent(NowMs());
    return Log("FT_Purge", {mask}, status);
}

FtStatus SimulatedD2xx::FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeout,
                                       std::uint32_t writeTimeout) {
    return Setting("FT_SetTimeouts", handle, {readTimeout, writeTimeout}, [&](FtLineSettings& s) {
        s.readTimeoutMs = readTimeout;
        s.writeTimeoutMs = writeTimeout;
        return FtStatus::Ok;
    });
}

FtStatus SimulatedD2xx::FT_GetQueueStatus(FtHandle handle, std::uint32_t* rxBytes) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin("FT_GetQueueStatus", handle, &device);
    if (status == FtStatus::Ok && rxBytes == nullptr) status = FtStatus::InvalidParameter;
    if (status == FtStatus::Ok) {
        // Without this the count would miss transfers completed since the last call, and a host
        // that polls before it reads would wait forever.
        device->ReleaseDue(NowMs());
        *rxBytes = static_cast<std::uint32_t>(device->HostQueueBytes());
    }
    return Log("FT_GetQueueStatus", {}, status);
}

FtStatus SimulatedD2xx::FT_SetBreakOn(FtHandle handle) {
    return Setting("FT_SetBreakOn", handle, {}, [](FtLineSettings& s) {
        s.breakOn = true;
        return FtStatus::Ok;
    });
}

FtStatus SimulatedD2xx::FT_SetBreakOff(FtHandle handle) {
    return Setting("FT_SetBreakOff", handle, {}, [](FtLineSettings& s) {
        s.breakOn = false;
        return FtStatus::Ok;
    });
}

// The deadline is worked out anew at each check, so the change also reaches output already
// waiting: for a run at 100, going from 16 to 2 moves the release from 116 to 102.
FtStatus SimulatedD2xx::FT_SetLatencyTimer(FtHandle handle, std::uint8_t timerMs) {
    return Setting("FT_SetLatencyTimer", handle, {timerMs}, [&](FtLineSettings& s) {
        s.latencyMs = timerMs;
        return FtStatus::Ok;
    });
}

FtStatus SimulatedD2xx::FT_SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
    return Setting("FT_SetBitMode", handle, {mask, mode}, [&](FtLineSettings& s) {
        s.bitMask = mask;
        s.bitMode = mode;
        return FtStatus::Ok;
    });
}

// Both pointers are checked before anything is written, so a refused call leaves the caller's
// fields alone.
FtStatus SimulatedD2xx::FT_GetDeviceInfo(FtHandle handle, std::uint32_t* deviceType,
                                         std::uint32_t* deviceId,
                                         std::span<char, kFtSerialFieldBytes> serialNumber,
                                         std::span<char, kFtDescriptionFieldBytes> description) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin("FT_GetDeviceInfo", handle, &device);
    if (status == FtStatus::Ok && (deviceType == nullptr || deviceId == nullptr))
        status = FtStatus::InvalidParameter;
    if (status == FtStatus::Ok) {
        *deviceType = device->info_.deviceType;
        *deviceId = device->info_.deviceId;
        FillDeviceInfoField(serialNumber, device->info_.serialNumber);
        FillDeviceInfoField(description, device->info_.description);
    }
    return Log("FT_GetDeviceInfo", {}, status);
}

FtStatus SimulatedD2xx::FT_EE_UASize(FtHandle handle, std::uint32_t* size) {
    SimulatedFtdiDevice* device = nullptr;
    FtStatus status = Begin("FT_EE_UASize", handle, &device);
    if (status == FtStatus::Ok && size == nullptr) status = FtStatus::InvalidParameter;
    if (status == FtStatus::Ok) *size = device->info_.userAreaSize;
    return Log("FT_EE_UASize", {}, status);
}

FtStatus SimulatedD2xx::FT_EE_Read(FtHandle handle, std::span<std::uint8_t> programData) {
    SimulatedFtdiDevice* device = nullptr;
    const FtStatus status = Begin("FT_EE_Read", handle, &device);
    if (status == FtStatus::Ok) {
        // Clearing first defines the tail when the image is shorter: 128 bytes into a buffer of
        // 256 leave 128 zeros. A longer image is cut to the buffer.
        std::ranges::fill(programData, std::uint8_t{0});
        const std::vector<std::uint8_t>& image = device->info_.eeprom;
        std::copy_n(image.begin(), std::min(image.size(), programData.size()), programData.begin());
    }
    return Log("FT_EE_Read", {static_cast<std::uint32_t>(programData.size())}, status);
}

}  // namespace platform
