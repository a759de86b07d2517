#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "hidlib/hid_backend.h"

namespace kxhid {

// One instrument opened for report traffic: the backend's connection, the open flag and the
// serial number. The flag falls for good when the device reports that it has gone (or its
// worker gave up on it). Owned by its worker; reads and writes come from the worker's thread,
// feature reports from any thread.
class HidDevice {
public:
    explicit HidDevice(std::string path);

    // Opens the path; IsOpen tells the result and *error the reason of a failure.
    void Open(IHidBackend& backend, std::string* error);
    void Close();

    bool IsOpen() const { return open_.load(); }
    void MarkGone() { open_.store(false); }
    const std::string& Path() const { return path_; }
    const std::string& SerialNumber() const { return serialNumber_; }

    // As IHidConnection; an unopened device answers Gone. Gone also lowers the open flag.
    HidIo Read(std::span<std::uint8_t> report, std::uint32_t timeoutMs, std::size_t* received);
    HidIo WriteReport(std::span<const std::uint8_t> report);
    HidIo SetFeature(std::span<const std::uint8_t> report);
    HidIo GetFeature(std::span<std::uint8_t> report);
    void Wake();

private:
    HidIo Checked(HidIo result);

    const std::string path_;
    std::string serialNumber_;
    std::unique_ptr<IHidConnection> connection_;  // set by Open, before any other thread runs
    std::atomic<bool> open_{false};
};

}  // namespace kxhid
