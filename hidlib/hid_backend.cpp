/*
 * Narrows a backend's enumeration to the instruments by vendor and product id, keeping its order,
 * and defines the destructors of the two interfaces.
 */
#include "hidlib/hid_backend.h"

#include <algorithm>

namespace kxhid {

IHidConnection::~IHidConnection() = default;

IHidBackend::~IHidBackend() = default;

std::vector<HidDeviceInfo> EnumerateInstruments(IHidBackend& backend) {
    std::vector<HidDeviceInfo> devices = backend.Enumerate();
    std::erase_if(devices, [](const HidDeviceInfo& device) {
        return device.vendorId != kInstrumentVendorId || device.productId != kInstrumentProductId;
    });
    return devices;
}

}  // namespace kxhid
