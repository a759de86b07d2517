/*
 * Builds the device manager and what it runs on at the first call that needs them, and maps handle
 * ids to open devices. Configure only stores the set-up; BuildLocked turns it into objects later.
 * One lock covers building, listing, opening and closing, and it is held while workers are joined,
 * so a worker must not call back into the functions that take it.
 */
#include "hidlib/kx_library.h"

#include <algorithm>

#include "hidlib/device_manager.h"
#include "hidlib/device_table.h"
#include "hidlib/hid_backend_hidapi.h"
#include "hidlib/hid_clock.h"
#include "hidlib/trace_log.h"
#include "hidlib/usb_to_serial.h"

namespace kxhid {

void ConfigureLibrary(const LibrarySetup& setup) { Library::Instance().Configure(setup); }

void ResetLibrary() { Library::Instance().Configure(LibrarySetup{}); }

Library& Library::Instance() {
    static Library library;
    return library;
}

Library::~Library() {
    std::lock_guard lock(mutex_);
    TearDownLocked();
}

void Library::Configure(const LibrarySetup& setup) {
    std::lock_guard lock(mutex_);
    TearDownLocked();
    setup_ = setup;
    receiveSize_ = kDefaultRingBytes;
    sendSize_ = kDefaultRingBytes;
}

// The manager goes before the trace, backend and clock because it was built on references to them.
// nextHandle_ is left alone, so ids given out earlier stay unknown after a new set-up.
void Library::TearDownLocked() {
    handles_.clear();
    manager_.reset();  // closes the devices and joins their workers
    trace_.reset();
    ownBackend_.reset();
    ownClock_.reset();
    built_ = false;
}

void Library::BuildLocked() {
    if (built_) return;
    IHidBackend* backend = setup_.backend;
    if (backend == nullptr) {
        ownBackend_ = std::make_unique<HidapiBackend>();
        backend = ownBackend_.get();
    }
    IHidClock* clock = setup_.clock;
    if (clock == nullptr) {
        ownClock_ = std::make_unique<SteadyHidClock>();
        clock = ownClock_.get();
    }
    // The backend alone decides this: with one supplied, an unset folder is passed on as it is and
    // the built-in default is not used.
    const bool defaults = setup_.backend == nullptr;
    trace_ = std::make_unique<TraceLog>(
        defaults ? TraceLog::FolderFromEnvironment() : setup_.traceFolder, *clock);
    manager_ = std::make_unique<DeviceManager>(
        *backend, *clock, *trace_, defaults ? DeviceTable::DefaultFolder() : setup_.tableFolder);
    built_ = true;
}

std::vector<HidDeviceInfo> Library::ListFree() {
    std::lock_guard lock(mutex_);
    BuildLocked();
    return manager_->ListFree();
}

KX_STATUS Library::Open(std::uint32_t index, KX_HANDLE* handle) {
    std::lock_guard lock(mutex_);
    BuildLocked();
    // Listed again under the lock, so the index refers to the devices free now, not to an earlier
    // listing.
    const std::vector<HidDeviceInfo> free = manager_->ListFree();
    if (index >= free.size()) return KX_INVALID_ARGS;
    std::shared_ptr<USBToSerial> worker =
        manager_->OpenDevice(free[index], receiveSize_.load(), sendSize_.load());
    if (!worker) return KX_DEVICE_NOT_FOUND;
    const std::uintptr_t id = nextHandle_++;
    handles_[id] = std::move(worker);
    *handle = reinterpret_cast<KX_HANDLE>(id);
    return KX_OK;
}

void Library::Close(KX_HANDLE handle) {
    std::lock_guard lock(mutex_);
    const auto entry = handles_.find(reinterpret_cast<std::uintptr_t>(handle));
    if (entry == handles_.end()) return;
    // Moved out before the erase, so the worker is still referenced when the manager closes it.
    const std::shared_ptr<USBToSerial> worker = std::move(entry->second);
    handles_.erase(entry);
    if (manager_) manager_->CloseDevice(worker);
}

std::shared_ptr<USBToSerial> Library::Find(KX_HANDLE handle) {
    std::lock_guard lock(mutex_);
    const auto entry = handles_.find(reinterpret_cast<std::uintptr_t>(handle));
    return entry == handles_.end() ? nullptr : entry->second;
}

TraceLog& Library::Trace() {
    std::lock_guard lock(mutex_);
    BuildLocked();
    return *trace_;
}

IHidClock& Library::Clock() {
    std::lock_guard lock(mutex_);
    BuildLocked();
    return setup_.clock != nullptr ? *setup_.clock : *ownClock_;
}

// Takes no lock because both sizes are atomic. A request for 100 becomes 1024; 4096 stays.
void Library::SetRingSizes(std::uint32_t receive, std::uint32_t send) {
    receiveSize_ = std::max(receive, kSmallestRingBytes);
    sendSize_ = std::max(send, kSmallestRingBytes);
}

}  // namespace kxhid
