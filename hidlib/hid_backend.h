#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kxhid {

// The instruments' USB identity; every other HID device is ignored.
inline constexpr std::uint16_t kInstrumentVendorId = 0x03EB;
inline constexpr std::uint16_t kInstrumentProductId = 0x6127;

// One HID device as enumeration reports it.
struct HidDeviceInfo {
    std::string path;  // e.g. "/dev/hidraw3"; identifies the device while it is attached
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::string serialNumber;  // UTF-8, may be empty

    bool operator==(const HidDeviceInfo&) const = default;
};

// How a report transfer ended.
enum class HidIo {
    Ok,
    Timeout,  // nothing came within the time given (or the reader was woken)
    Gone,     // the device is no longer attached
    Failed,   // any other error; the device may still be there
};

// One open HID device. Reads and writes come from the device's worker thread, feature
// reports from the callers' threads as well: implementations serialise their own calls.
// Report buffers start with the report id.
class IHidConnection {
public:
    virtual ~IHidConnection();

    // Waits at most timeoutMs (real time) for one input report; *received is its length.
    [[nodiscard]] virtual HidIo Read(std::span<std::uint8_t> report, std::uint32_t timeoutMs,
                                     std::size_t* received) = 0;
    [[nodiscard]] virtual HidIo Write(std::span<const std::uint8_t> report) = 0;
    [[nodiscard]] virtual HidIo SetFeature(std::span<const std::uint8_t> report) = 0;
    // report[0] holds the id asked for; the answer replaces the buffer.
    [[nodiscard]] virtual HidIo GetFeature(std::span<std::uint8_t> report) = 0;
    // Ends a Read that is waiting (or the next one) early; used when bytes wait to be sent.
    virtual void Wake() = 0;
    // UTF-8, may be empty.
    virtual std::string SerialNumber() = 0;
};

// Where the HID devices come from: hidapi over hidraw, or simulated devices in tests.
class IHidBackend {
public:
    virtual ~IHidBackend();

    // Every attached HID device, in the system's order.
    virtual std::vector<HidDeviceInfo> Enumerate() = 0;
    // Null when the device cannot be opened; *error then says why (path, reason, what to do).
    virtual std::unique_ptr<IHidConnection> Open(const std::string& path, std::string* error) = 0;
};

// The instruments among the attached devices, in enumeration order.
std::vector<HidDeviceInfo> EnumerateInstruments(IHidBackend& backend);

}  // namespace kxhid
