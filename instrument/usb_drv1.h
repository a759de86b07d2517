#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "instrument/usb_port.h"
#include "platform/d2xx.h"

namespace platform {
class IMessageSink;
}

// Listing state of a port unit: the count the library reported last, the name buffer passed
// to and from it, and the last serial number read. The FTDI unit and the HID unit keep one
// each.
struct DeviceListingState {
    static constexpr std::size_t kNameBufferBytes = 50;

    std::uint32_t deviceCount = 0;
    std::array<char, kNameBufferBytes> nameBuffer{};
    std::string lastSerialNumber;

    // Copies at most 49 characters and terminates them with NUL.
    void SetNameBuffer(std::string_view text);
    // The characters before the first NUL, at most 49 (the last byte is forced to NUL first).
    std::string GetNameBuffer();
};

// The port settings every port object shares, written by the port manager before it calls the
// operation that applies them, plus the switch and the sink of the error report. Program-wide
// because the port classes' signatures leave no room to pass them; reached through UsbPorts().
// GUI thread only.
struct UsbPortSettings {
    std::uint32_t baudRate = 0;
    std::uint8_t wordLength = 0;
    std::uint8_t stopBits = 0;  // D2XX numbering: 0 one, 2 two stop bits
    std::uint8_t parity = 0;
    std::uint16_t flowControl = 0;
    std::uint8_t xonChar = 0x11;
    std::uint8_t xoffChar = 0x13;
    std::uint8_t eventChar = 0;
    bool eventCharEnabled = false;
    std::uint8_t errorChar = 0;
    bool errorCharEnabled = false;
    std::uint32_t modemStatus = 0;  // written by GetModemStatus and GetCtsDsr
    // On until the port manager exists: it switches the report off and nothing turns it on.
    bool errorReport = true;
    // Where ReportError shows its box; not owned. Null drops the report.
    platform::IMessageSink* messageSink = nullptr;
    DeviceListingState ftdiListing;
    DeviceListingState hidListing;

    // Back to the start values; the message sink is cleared too.
    void Reset();
};

UsbPortSettings& UsbPorts();

// While the error report is on and status is not Ok, shows an error box whose text is tag
// followed by the status's text (" - Device Not Found....").
void ReportError(std::string_view tag, platform::FtStatus status);

// Asks d2xx for the number of bridges into UsbPorts().ftdiListing.deviceCount; on failure the
// count stays as it was. Reported with the tag "GetFTDeviceCount".
[[nodiscard]] platform::FtStatus GetFTDeviceCount(platform::ID2xx& d2xx);
// Reads the serial number of bridge index (0-based) through the name buffer; on Ok it becomes
// the last serial number, on failure that stays as it was. Tag "GetFTDeviceSerialNo".
[[nodiscard]] platform::FtStatus GetFTDeviceSerialNo(platform::ID2xx& d2xx, std::uint32_t index);

// The port for instruments behind an FTDI bridge: each operation is one call of the D2XX
// layer. Owned by the port manager; the layer outlives it. GUI thread only.
class TUSBdrv : public IUsbPort {
public:
    explicit TUSBdrv(platform::ID2xx& d2xx);

    platform::FtStatus SetBreak(bool on) override;
    platform::FtStatus OpenByIndex(std::uint32_t deviceIndex) override;
    platform::FtStatus Close() override;
    platform::FtStatus OpenBySerial(std::string_view serial) override;
    platform::FtStatus OpenByDescription(std::string_view description) override;
    platform::FtStatus SetCbusLines(bool high) override;
    // The D2XX layer has no driver version to give: NotSupported, version 0.
    platform::FtStatus GetDriverVersion(std::uint32_t& version) override;
    std::uint32_t WriteBuffer(std::uint32_t count) override;
    std::uint32_t ReadBuffer(std::uint32_t count) override;
    platform::FtStatus ResetDevice() override;
    platform::FtStatus PurgeTx() override;
    platform::FtStatus PurgeRx() override;
    platform::FtStatus SetRts() override;
    platform::FtStatus ClrRts() override;
    platform::FtStatus SetDtr() override;
    platform::FtStatus ClrDtr() override;
    platform::FtStatus SetBaudRate() override;
    platform::FtStatus SetDataCharacteristics() override;
    platform::FtStatus SetFlowControl() override;
    platform::FtStatus GetModemStatus() override;
    platform::FtStatus SetChars() override;
    platform::FtStatus SetTimeouts(std::uint32_t readTimeoutMs,
                                   std::uint32_t writeTimeoutMs) override;
    platform::FtStatus GetQueueStatus() override;
    platform::FtStatus SetBitMode(bool on) override;
    platform::FtStatus GetDeviceInfo(std::uint32_t unused, std::uint32_t& deviceType,
                                     std::uint32_t& deviceId, std::string& serial,
                                     std::string& description) override;
    platform::FtStatus EEUserAreaSize(std::uint32_t& size) override;
    platform::FtStatus EEReadText(std::string& text) override;
    platform::FtStatus GetCtsDsr(bool& cts, bool& dsr) override;
    std::uint32_t BytesAvailable() override;
    std::uint32_t Read(std::uint32_t count, std::span<std::uint8_t> buffer,
                       std::uint32_t bound) override;
    std::uint32_t Write(std::uint32_t count, std::span<const std::uint8_t> buffer,
                        std::uint32_t bound) override;

    platform::FtStatus LastTransferStatus() const override { return lastTransferStatus_; }
    std::uint32_t ReceiveQueueCount() const override { return receiveQueueCount_; }
    std::span<std::uint8_t, kBufferBytes> WriteBufferData() override { return writeBuffer_; }
    std::span<const std::uint8_t, kBufferBytes> ReadBufferData() const override {
        return readBuffer_;
    }
    platform::FtHandle Handle() const { return handle_; }

private:
    // Through the unit's name buffer, as the listing passes names.
    platform::FtStatus OpenByName(std::string_view tag, std::string_view name, std::uint32_t flags);

    platform::ID2xx& d2xx_;
    platform::FtHandle handle_ = platform::kFtNoHandle;
    std::uint32_t receiveQueueCount_ = 0;
    platform::FtStatus lastTransferStatus_ = platform::FtStatus::Ok;
    std::array<std::uint8_t, kBufferBytes> readBuffer_{};
    std::array<std::uint8_t, kBufferBytes> writeBuffer_{};
};
