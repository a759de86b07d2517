#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/d2xx.h"

namespace platform {

class IClock;
class SimulatedD2xx;

// Identity of a simulated bridge as the listing and FT_GetDeviceInfo report it.
struct SimulatedFtdiInfo {
    std::string serialNumber;  // the real form has 8 characters, e.g. "KXA04001"
    std::string description = "USB <-> Serial";
    std::uint32_t deviceType = kFtDevice232R;
    std::uint32_t deviceId = 0x04036001;  // vendor << 16 | product
    std::uint32_t userAreaSize = 0;       // FT_EE_UASize
    std::vector<std::uint8_t> eeprom;     // what FT_EE_Read copies
};

// What the host last set on a bridge. Starts as a bridge comes up: 9600 baud, 8 data bits,
// 1 stop bit, no parity, no flow control, 16 ms latency, no time-outs, lines off.
struct FtLineSettings {
    std::uint32_t baudRate = 9600;
    std::uint8_t wordLength = kFtBits8;
    std::uint8_t stopBits = kFtStopBits1;
    std::uint8_t parity = kFtParityNone;
    std::uint16_t flowControl = kFtFlowNone;
    std::uint8_t xon = 0x11;
    std::uint8_t xoff = 0x13;
    std::uint8_t latencyMs = 16;
    std::uint32_t readTimeoutMs = 0;
    std::uint32_t writeTimeoutMs = 0;
    std::uint8_t bitMask = 0;
    std::uint8_t bitMode = kFtBitModeReset;
    std::uint8_t eventChar = 0;
    bool eventCharEnabled = false;
    std::uint8_t errorChar = 0;
    bool errorCharEnabled = false;
    bool dtr = false;
    bool rts = false;
    bool breakOn = false;

    bool operator==(const FtLineSettings&) const = default;
};

// One simulated bridge with whatever sits behind it. Owned by its SimulatedD2xx; a reference
// stays valid as long as that backend lives (an unplugged device keeps its object).
//
// Output (device to host) is timed as a real bridge times it: bytes enter the bridge when
// Send or SendAfter says; they reach the host in transfers of at most 62 bytes, each sent when
// it is full or when the latency timer has run since its first byte, and, under RTS/CTS flow
// control, only while the host holds RTS on. What is due is worked out from the clock at each
// call, so the same device runs under the virtual clock in tests and the real one in the
// program. GUI thread only.
class SimulatedFtdiDevice {
public:
    // Host bytes as they leave FT_Write; called once per write that moved bytes.
    using ByteHandler =
        std::function<void(SimulatedFtdiDevice& device, std::span<const std::uint8_t> bytes)>;
    // After the host changed a setting or a line; call is the D2XX function's name.
    using LineHandler = std::function<void(SimulatedFtdiDevice& device, std::string_view call)>;

    static constexpr std::size_t kTransferBytes = 62;  // a 64-byte packet less 2 status bytes

    SimulatedFtdiDevice(SimulatedD2xx& owner, SimulatedFtdiInfo info);
    SimulatedFtdiDevice(const SimulatedFtdiDevice&) = delete;
    SimulatedFtdiDevice& operator=(const SimulatedFtdiDevice&) = delete;

    const SimulatedFtdiInfo& Info() const { return info_; }
    const FtLineSettings& Settings() const { return settings_; }
    bool IsOpen() const { return open_; }
    bool IsPresent() const { return present_; }

    // Input lines of the host, driven by the device.
    void SetCts(bool on) { cts_ = on; }
    void SetDsr(bool on) { dsr_ = on; }
    bool Cts() const { return cts_; }
    bool Dsr() const { return dsr_; }

    // Bytes entering the bridge now, or delayMs from now.
    void Send(std::span<const std::uint8_t> bytes);
    void SendAfter(std::uint32_t delayMs, std::span<const std::uint8_t> bytes);
    // Forgets the bytes SendAfter scheduled for later than now, as a device that stops
    // sending does; what entered the bridge already still reaches the host.
    void CancelScheduled();
    // Bytes sent by the device that the host has not read yet (in the bridge or the host
    // queue).
    std::size_t PendingOutput() const { return output_.size() - outputHead_; }

    // Every byte the host wrote to this device, in order.
    const std::vector<std::uint8_t>& Received() const { return received_; }
    void ClearReceived() { received_.clear(); }

    ByteHandler OnHostBytes;
    LineHandler OnLineChange;

    // The cable: an unplugged device leaves the listing, its open handle fails every call with
    // IoError until it is closed, and its pending output is lost. Replug brings it back closed.
    void Unplug();
    void Replug();

private:
    friend class SimulatedD2xx;

    // Bytes that entered the bridge at one moment, in sending order.
    struct TimedRun {
        std::uint64_t atMs;  // on the backend's time line
        std::size_t count;
    };

    void ReleaseDue(std::uint64_t nowMs);
    // When ReleaseDue next gives the host bytes of what entered so far; none while nothing
    // waits or the host holds the output back.
    std::optional<std::uint64_t> NextReleaseMs() const;
    void Enter(std::uint64_t atMs, std::span<const std::uint8_t> bytes);
    // Copies up to buffer.size() bytes of the host queue into buffer; returns how many.
    std::size_t TakeHostBytes(std::span<std::uint8_t> buffer);
    std::size_t HostQueueBytes() const { return hostBytes_; }
    // Drops the host queue and what entered the bridge up to nowMs.
    void DropSent(std::uint64_t nowMs);
    void ClearOutput();
    // Gives back the space of consumed bytes and runs once it outweighs what is kept.
    void Compact();

    SimulatedD2xx& owner_;
    SimulatedFtdiInfo info_;
    FtLineSettings settings_;
    bool open_ = false;
    bool present_ = true;
    bool cts_ = true;
    bool dsr_ = false;
    // Device output from outputHead_ on: first the hostBytes_ bytes the host can read, then
    // the bytes still in the bridge, which runs_ (from runsHead_, sorted by atMs) times. The
    // data moves in blocks; consumed space at the front is reused once it outweighs the rest.
    std::vector<std::uint8_t> output_;
    std::size_t outputHead_ = 0;
    std::size_t hostBytes_ = 0;
    std::vector<TimedRun> runs_;
    std::size_t runsHead_ = 0;
    std::vector<std::uint8_t> received_;
};

// One call as the backend saw it, for tests that check what the port code asked for.
struct D2xxCall {
    D2xxCall(std::string function, std::vector<std::uint32_t> args = {}, std::string text = {},
             FtStatus status = FtStatus::Ok)
        : function(std::move(function)),
          args(std::move(args)),
          text(std::move(text)),
          status(status) {}

    std::string function;             // "FT_SetTimeouts"
    std::vector<std::uint32_t> args;  // numeric arguments after the handle, in order
    std::string text;                 // the name of FT_OpenEx, else empty
    FtStatus status = FtStatus::Ok;   // what the call returned

    bool operator==(const D2xxCall&) const = default;
};

// One FT_Write that moved bytes, across all devices in the order the host wrote.
struct HostWrite {
    std::string serialNumber;
    std::vector<std::uint8_t> bytes;
    std::uint32_t tick;  // clock tick of the write

    bool operator==(const HostWrite&) const = default;
};

// The D2XX layer over in-process devices. Tests register devices, script them (directly or
// through a simulated instrument that installs its handlers) and read the call and write logs.
// Waits (read and write time-outs) sleep on the clock 1 ms at a time, which in virtual time
// also runs the clock's actors. GUI thread only.
class SimulatedD2xx : public ID2xx {
public:
    explicit SimulatedD2xx(IClock& clock);
    ~SimulatedD2xx() override;

    // Registers a device at the end of the listing; the reference lives as long as this
    // backend.
    SimulatedFtdiDevice& AddDevice(SimulatedFtdiInfo info);
    // The first device with this serial number, or null.
    SimulatedFtdiDevice* FindDevice(std::string_view serialNumber);

    // The next `times` calls of function (e.g. "FT_GetModemStatus") on any device return
    // status without doing anything else.
    void FailNext(std::string_view function, FtStatus status, unsigned times = 1);

    // Whether calls, writes and received bytes are kept (on by default). A program that runs
    // simulated devices for days turns it off, or the logs would grow without end.
    void SetRecording(bool on) { recording_ = on; }

    const std::vector<D2xxCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    const std::vector<HostWrite>& WriteLog() const { return writeLog_; }
    void ClearWriteLog() { writeLog_.clear(); }

    // Milliseconds since construction, summed from the clock's ticks (safe across the wrap).
    std::uint64_t NowMs();
    // Milliseconds until an open handle's device gives the host bytes of what entered it so far
    // (0 when it has some, or the handle is no longer usable); none while nothing is on its way.
    std::optional<std::uint32_t> MsUntilHostBytes(FtHandle handle);
    IClock& Clock() { return clock_; }

    FtStatus FT_Open(std::uint32_t deviceNumber, FtHandle* handle) override;
    FtStatus FT_OpenEx(std::string_view name, std::uint32_t flags, FtHandle* handle) override;
    FtStatus FT_Close(FtHandle handle) override;
    FtStatus FT_Read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override;
    FtStatus FT_Write(FtHandle handle, std::span<const std::uint8_t> buffer,
                      std::uint32_t bytesToWrite, std::uint32_t* bytesWritten) override;
    FtStatus FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) override;
    FtStatus FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                       std::uint8_t stopBits, std::uint8_t parity) override;
    FtStatus FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl, std::uint8_t xon,
                               std::uint8_t xoff) override;
    FtStatus FT_ResetDevice(FtHandle handle) override;
    FtStatus FT_SetDtr(FtHandle handle) override;
    FtStatus FT_ClrDtr(FtHandle handle) override;
    FtStatus FT_SetRts(FtHandle handle) override;
    FtStatus FT_ClrRts(FtHandle handle) override;
    FtStatus FT_GetModemStatus(FtHandle handle, std::uint32_t* modemStatus) override;
    FtStatus FT_SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventCharEnabled,
                         std::uint8_t errorChar, std::uint8_t errorCharEnabled) override;
    FtStatus FT_Purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeout,
                            std::uint32_t writeTimeout) override;
    FtStatus FT_GetQueueStatus(FtHandle handle, std::uint32_t* rxBytes) override;
    FtStatus FT_SetBreakOn(FtHandle handle) override;
    FtStatus FT_SetBreakOff(FtHandle handle) override;
    FtStatus FT_SetLatencyTimer(FtHandle handle, std::uint8_t timerMs) override;
    FtStatus FT_SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
    FtStatus FT_GetDeviceInfo(FtHandle handle, std::uint32_t* deviceType, std::uint32_t* deviceId,
                              std::span<char, kFtSerialFieldBytes> serialNumber,
                              std::span<char, kFtDescriptionFieldBytes> description) override;
    FtStatus FT_EE_UASize(FtHandle handle, std::uint32_t* size) override;
    FtStatus FT_EE_Read(FtHandle handle, std::span<std::uint8_t> programData) override;
    std::string LastErrorText() const override { return lastError_; }

protected:
    FtStatus ListDeviceCount(std::uint32_t* count) override;
    FtStatus ListDeviceText(std::uint32_t index, bool serialNumber, std::string* text) override;

private:
    friend class SimulatedFtdiDevice;

    // Present devices in listing order.
    std::vector<SimulatedFtdiDevice*> Listed();
    FtStatus OpenDevice(SimulatedFtdiDevice* device, FtHandle* handle);
    // Resolves a handle and consumes an injected failure; on Ok, *device is usable.
    FtStatus Begin(std::string_view function, FtHandle handle, SimulatedFtdiDevice** device);
    FtStatus Injected(std::string_view function);
    // args as a list: nothing is allocated unless recording is on, as calls come per read.
    FtStatus Log(std::string_view function, std::initializer_list<std::uint32_t> args,
                 FtStatus status, std::string text = {});
    // Applies change to the device's settings, logs the call and tells the device.
    FtStatus Setting(std::string_view function, FtHandle handle,
                     std::initializer_list<std::uint32_t> args,
                     const std::function<FtStatus(FtLineSettings&)>& change);
    void HandleUnplug(SimulatedFtdiDevice& device);
    // Open and its device not pulled since; checked after every sleep of a wait.
    bool IsLive(FtHandle handle) const;

    IClock& clock_;
    std::uint32_t lastTick_;
    std::uint64_t nowMs_ = 0;
    std::vector<std::unique_ptr<SimulatedFtdiDevice>> devices_;
    struct OpenHandle {
        SimulatedFtdiDevice* device;
        bool live;  // false once its device was unplugged; only FT_Close still takes it
    };
    std::map<FtHandle, OpenHandle> handles_;
    FtHandle nextHandle_ = 1;
    std::map<std::string, std::pair<FtStatus, unsigned>, std::less<>> failures_;
    std::vector<D2xxCall> calls_;
    std::vector<HostWrite> writeLog_;
    std::string lastError_;
    bool recording_ = true;
};

}  // namespace platform
