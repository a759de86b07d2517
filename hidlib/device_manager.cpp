#include "hidlib/device_manager.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "hidlib/device_table.h"
#include "hidlib/hid_device.h"
#include "hidlib/trace_log.h"
#include "hidlib/usb_to_serial.h"

namespace kxhid {

DeviceManager::DeviceManager(IHidBackend& backend, IHidClock& clock, TraceLog& trace,
                             const std::optional<std::filesystem::path>& tableFolder)
    : backend_(backend), clock_(clock), trace_(trace) {
    if (tableFolder) {
        table_ = std::make_unique<DeviceTable>(*tableFolder, trace_);
        if (!table_->IsUsable()) table_.reset();
    }
    if (!table_) trace_.Call("manager: no usable folder for the claim table; opens will fail");
}

DeviceManager::~DeviceManager() {
    // Claims are released too, so a library unloaded with devices open hides nothing.
    while (!open_.empty()) CloseDevice(open_.begin()->second);
}

void DeviceManager::Refresh() {
    std::vector<HidDeviceInfo> devices = EnumerateInstruments(backend_);
    for (auto& [path, worker] : open_) {
        if (std::ranges::find(devices, path, &HidDeviceInfo::path) != devices.end()) continue;
        // Gone: the worker stops, but the entry stays so that the caller's handle still
        // releases the claim on close.
        worker->Reset();
        worker->Stop();
    }
    devices_ = std::move(devices);
}

std::vector<HidDeviceInfo> DeviceManager::ListFree() {
    Refresh();
    const std::vector<DeviceTable::Claim> claims =
        table_ ? table_->List() : std::vector<DeviceTable::Claim>{};
    std::vector<HidDeviceInfo> free;
    for (const HidDeviceInfo& device : devices_) {
        const bool claimed =
            open_.contains(device.path) ||
            std::any_of(claims.begin(), claims.end(),
                        [&](const DeviceTable::Claim& c) { return c.path == device.path; });
        if (!claimed) free.push_back(device);
    }
    return free;
}

std::shared_ptr<USBToSerial> DeviceManager::OpenDevice(const HidDeviceInfo& device,
                                                       std::size_t receiveSize,
                                                       std::size_t sendSize) {
    if (!table_ || open_.contains(device.path)) return nullptr;
    if (!table_->ClaimIfFree(device.path, static_cast<std::uint32_t>(::getpid()))) return nullptr;
    auto hid = std::make_unique<HidDevice>(device.path);
    std::string error;
    hid->Open(backend_, &error);
    if (!hid->IsOpen()) {
        table_->Remove(device.path);
        trace_.Call("manager: " + error);
        // The one failure a user must act on; without the trace nobody would see it.
        std::fprintf(stderr, "kxhid: %s\n", error.c_str());
        return nullptr;
    }
    std::shared_ptr<USBToSerial> worker;
    try {
        worker =
            std::make_shared<USBToSerial>(std::move(hid), receiveSize, sendSize, clock_, trace_);
        worker->Start();
        open_[device.path] = worker;
    } catch (...) {
        // Rings or a thread that cannot be had fail the open; a claim left behind would keep
        // the device from every process until this one ends.
        if (worker) worker->Stop();
        table_->Remove(device.path);
        throw;
    }
    worker->Reset();
    return worker;
}

void DeviceManager::CloseDevice(const std::shared_ptr<USBToSerial>& worker) {
    const auto entry =
        std::find_if(open_.begin(), open_.end(), [&](const auto& e) { return e.second == worker; });
    if (entry == open_.end()) return;
    const std::shared_ptr<USBToSerial> held = entry->second;
    if (table_) table_->Remove(held->Path());
    open_.erase(entry);
    held->Reset();
    held->Stop();
}

}  // namespace kxhid
