#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "hidlib/hid_backend.h"
#include "hidlib/kxhid.h"

namespace kxhid {

class DeviceManager;
class IHidClock;
class TraceLog;
class USBToSerial;

// What the library runs on. Without a call to ConfigureLibrary it is hidapi, the steady clock,
// the default claim-table folder and the trace folder from KXHID_TRACE_DIR, built on the first
// call of an export.
struct LibrarySetup {
    IHidBackend* backend = nullptr;  // not owned; outlives the set-up
    IHidClock* clock = nullptr;      // not owned
    std::optional<std::filesystem::path> tableFolder;
    std::optional<std::filesystem::path> traceFolder;
};

// Replaces what the library runs on (a simulated backend, virtual time, a private table
// folder); every open device is closed and every handle forgotten first.
void ConfigureLibrary(const LibrarySetup& setup);
// Closes every open device and returns to the built-in set-up, built again on the next call.
void ResetLibrary();

// The library's state behind the exports: the set-up, the device manager, the handles and the
// ring sizes. Handles are ids (never addresses, never reused) looked up under the lock, so a
// stale or made-up handle is simply unknown. One per process; its destruction at unload closes
// the devices and joins their workers. Safe from any thread.
class Library {
public:
    static constexpr std::uint32_t kDefaultRingBytes = 16384;
    static constexpr std::uint32_t kSmallestRingBytes = 1024;

    static Library& Instance();
    ~Library();

    void Configure(const LibrarySetup& setup);

    std::vector<HidDeviceInfo> ListFree();
    // KX_Open's work: 16 for an index past the free list, 2 when the open fails.
    KX_STATUS Open(std::uint32_t index, KX_HANDLE* handle);
    void Close(KX_HANDLE handle);
    // The device of handle, or null for an unknown one.
    std::shared_ptr<USBToSerial> Find(KX_HANDLE handle);

    TraceLog& Trace();
    IHidClock& Clock();

    void SetRingSizes(std::uint32_t receive, std::uint32_t send);
    std::uint32_t ReceiveRingSize() const { return receiveSize_.load(); }
    std::uint32_t SendRingSize() const { return sendSize_.load(); }

private:
    Library() = default;
    void BuildLocked();
    void TearDownLocked();

    std::mutex mutex_;  // guards every member below except the ring sizes
    LibrarySetup setup_;
    bool built_ = false;
    std::unique_ptr<IHidBackend> ownBackend_;
    std::unique_ptr<IHidClock> ownClock_;
    std::unique_ptr<TraceLog> trace_;
    std::unique_ptr<DeviceManager> manager_;
    std::map<std::uintptr_t, std::shared_ptr<USBToSerial>> handles_;
    std::uintptr_t nextHandle_ = 0x4B580001;
    std::atomic<std::uint32_t> receiveSize_{kDefaultRingBytes};
    std::atomic<std::uint32_t> sendSize_{kDefaultRingBytes};
};

}  // namespace kxhid
