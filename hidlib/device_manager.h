#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hidlib/hid_backend.h"

namespace kxhid {

class DeviceTable;
class IHidClock;
class TraceLog;
class USBToSerial;

// The process's view of the instruments: the latest enumeration, the devices this process has
// open (by path) and the claims shared with the other processes. A device claimed by any
// process is neither listed nor opened. The caller (the library) serialises the calls; the
// workers never touch the manager. Destroying it closes every device still open.
class DeviceManager {
public:
    // tableFolder: where the claim table lives, or none (then every open fails). backend,
    // clock and trace outlive the manager.
    DeviceManager(IHidBackend& backend, IHidClock& clock, TraceLog& trace,
                  const std::optional<std::filesystem::path>& tableFolder);
    ~DeviceManager();
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // Enumerates again, stops the workers of open devices that have gone, and returns the
    // instruments no process has claimed, in enumeration order.
    std::vector<HidDeviceInfo> ListFree();
    // Claims and opens a device from ListFree and starts its worker. Null when it was claimed
    // meanwhile, the table is unusable or full, or the device cannot be opened (the claim is
    // then released).
    std::shared_ptr<USBToSerial> OpenDevice(const HidDeviceInfo& device, std::size_t receiveSize,
                                            std::size_t sendSize);
    // Releases the claim, resets the device and stops its worker; unknown workers are ignored.
    // Callers that still hold the worker keep a stopped object whose device answers as gone.
    void CloseDevice(const std::shared_ptr<USBToSerial>& worker);

private:
    void Refresh();

    IHidBackend& backend_;
    IHidClock& clock_;
    TraceLog& trace_;
    std::unique_ptr<DeviceTable> table_;  // null when no folder could hold it
    std::vector<HidDeviceInfo> devices_;
    std::map<std::string, std::shared_ptr<USBToSerial>> open_;
};

}  // namespace kxhid
