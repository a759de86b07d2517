#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "hidlib/kxhid.h"
#include "instrument/usb_port.h"

// The kxhid calls the HID port makes, by their plain names. The program binds them to the
// library it links (LinkedKxhid); a port manager without a binding lists no HID instruments.
struct KxhidBinding {
    decltype(&::KX_Open) KX_Open;
    decltype(&::KX_OpenEx) KX_OpenEx;
    decltype(&::KX_ListDevices) KX_ListDevices;
    decltype(&::KX_Close) KX_Close;
    decltype(&::KX_Read) KX_Read;
    decltype(&::KX_Write) KX_Write;
    decltype(&::KX_SetBaudRate) KX_SetBaudRate;
    decltype(&::KX_SetDataCharacteristics) KX_SetDataCharacteristics;
    decltype(&::KX_SetFlowControl) KX_SetFlowControl;
    decltype(&::KX_ResetDevice) KX_ResetDevice;
    decltype(&::KX_SetDtr) KX_SetDtr;
    decltype(&::KX_ClrDtr) KX_ClrDtr;
    decltype(&::KX_SetRts) KX_SetRts;
    decltype(&::KX_ClrRts) KX_ClrRts;
    decltype(&::KX_GetModemStatus) KX_GetModemStatus;
    decltype(&::KX_SetChars) KX_SetChars;
    decltype(&::KX_Purge) KX_Purge;
    decltype(&::KX_SetTimeouts) KX_SetTimeouts;
    decltype(&::KX_GetQueueStatus) KX_GetQueueStatus;
    decltype(&::KX_SetBreakOn) KX_SetBreakOn;
    decltype(&::KX_SetBreakOff) KX_SetBreakOff;
    decltype(&::KX_SetLatencyTimer) KX_SetLatencyTimer;
    decltype(&::KX_SetBitMode) KX_SetBitMode;
    decltype(&::KX_GetDeviceInfo) KX_GetDeviceInfo;
    decltype(&::KX_EE_Read) KX_EE_Read;
    decltype(&::KX_EE_UASize) KX_EE_UASize;
};

// The kxhid the program (or test) links. Inline, so that only a program that asks for the
// binding needs the library at link time; the instrument library itself does not.
inline KxhidBinding LinkedKxhid() {
    return KxhidBinding{
        &::KX_Open,           &::KX_OpenEx,
        &::KX_ListDevices,    &::KX_Close,
        &::KX_Read,           &::KX_Write,
        &::KX_SetBaudRate,    &::KX_SetDataCharacteristics,
        &::KX_SetFlowControl, &::KX_ResetDevice,
        &::KX_SetDtr,         &::KX_ClrDtr,
        &::KX_SetRts,         &::KX_ClrRts,
        &::KX_GetModemStatus, &::KX_SetChars,
        &::KX_Purge,          &::KX_SetTimeouts,
        &::KX_GetQueueStatus, &::KX_SetBreakOn,
        &::KX_SetBreakOff,    &::KX_SetLatencyTimer,
        &::KX_SetBitMode,     &::KX_GetDeviceInfo,
        &::KX_EE_Read,        &::KX_EE_UASize,
    };
}

// Asks kxhid for the number of free HID instruments into UsbPorts().hidListing.deviceCount;
// on failure the count stays as it was. Reported with the tag "GetatmelDeviceCount".
[[nodiscard]] platform::FtStatus GetatmelDeviceCount(const KxhidBinding& kxhid);
// Reads the serial number of HID instrument index (0-based) through the HID name buffer; on
// Ok it becomes the HID listing's last serial number. Tag "GetatmelDeviceSerialNo".
[[nodiscard]] platform::FtStatus GetatmelDeviceSerialNo(const KxhidBinding& kxhid,
                                                        std::uint32_t index);

// The port for instruments with an HID interface: each operation is one kxhid call in the
// place of the D2XX call of TUSBdrv, with the same tags where the two agree. What kxhid cannot
// do answers NotSupported (break, opening by name, CBUS lines, bit modes, special characters,
// the EEPROM), which the port manager ignores. Opening by serial number therefore never works
// on an HID instrument; opening by list index does. Owned by the port manager; the binding
// outlives it. GUI thread only (kxhid moves the data on its own worker thread).
class TUSBatmel : public IUsbPort {
public:
    explicit TUSBatmel(const KxhidBinding& kxhid);

    platform::FtStatus SetBreak(bool on) override;
    platform::FtStatus OpenByIndex(std::uint32_t deviceIndex) override;
    platform::FtStatus Close() override;
    platform::FtStatus OpenBySerial(std::string_view serial) override;
    platform::FtStatus OpenByDescription(std::string_view description) override;
    platform::FtStatus SetCbusLines(bool high) override;
    // Ok with version 0: kxhid has no driver version.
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
    // deviceId 1, serial and description both the instrument's serial number; deviceType is
    // not written.
    platform::FtStatus GetDeviceInfo(std::uint32_t unused, std::uint32_t& deviceType,
                                     std::uint32_t& deviceId, std::string& serial,
                                     std::string& description) override;
    platform::FtStatus EEUserAreaSize(std::uint32_t& size) override;
    platform::FtStatus EEReadText(std::string& text) override;
    // From a status word of its own; the program-wide modem status is left alone.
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

private:
    platform::FtStatus OpenByName(std::string_view tag, std::string_view name, std::uint32_t flags);

    const KxhidBinding& kxhid_;
    KX_HANDLE handle_ = nullptr;
    std::uint32_t receiveQueueCount_ = 0;
    platform::FtStatus lastTransferStatus_ = platform::FtStatus::Ok;
    std::array<std::uint8_t, kBufferBytes> readBuffer_{};
    std::array<std::uint8_t, kBufferBytes> writeBuffer_{};
};
