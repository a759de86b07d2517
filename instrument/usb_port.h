#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/d2xx.h"

// The port interface: the 31 operations through which the port manager drives an instrument's
// USB link, in their fixed slot order (the number before each), with the D2XX argument order
// and status numbers. TUSBdrv serves instruments behind an FTDI bridge; the HID port serves
// instruments with an HID interface. The port manager never looks further than this.
//
// Every operation returns the status of its library call, except the transfers (7, 8, 29, 30),
// which return the byte count and keep the status in LastTransferStatus. A failing call is
// also shown through ReportError (usb_drv1.h) while the error report is on. Counts are bytes,
// time-outs milliseconds. GUI thread only; nothing throws.
class IUsbPort {
public:
    static constexpr std::size_t kBufferBytes = 32768;

    virtual ~IUsbPort();

    /* 0 */ [[nodiscard]] virtual platform::FtStatus SetBreak(bool on) = 0;
    // deviceIndex is the 0-based listing index.
    /* 1 */ [[nodiscard]] virtual platform::FtStatus OpenByIndex(std::uint32_t deviceIndex) = 0;
    // The handle keeps its value after a close.
    /* 2 */ [[nodiscard]] virtual platform::FtStatus Close() = 0;
    // At most 49 characters of the text are used (the rest is cut).
    /* 3 */ [[nodiscard]] virtual platform::FtStatus OpenBySerial(std::string_view serial) = 0;
    /* 4 */ [[nodiscard]] virtual platform::FtStatus OpenByDescription(
        std::string_view description) = 0;
    // All four CBUS pins become outputs driven high or low.
    /* 5 */ [[nodiscard]] virtual platform::FtStatus SetCbusLines(bool high) = 0;
    // version is valid only when the result is Ok.
    /* 6 */ [[nodiscard]] virtual platform::FtStatus GetDriverVersion(std::uint32_t& version) = 0;
    // Writes the first count bytes of WriteBufferData(); returns the count written.
    /* 7 */ virtual std::uint32_t WriteBuffer(std::uint32_t count) = 0;
    // Reads into the front of ReadBufferData(); returns the count read.
    /* 8 */ virtual std::uint32_t ReadBuffer(std::uint32_t count) = 0;
    /* 9 */ [[nodiscard]] virtual platform::FtStatus ResetDevice() = 0;
    /* 10 */ [[nodiscard]] virtual platform::FtStatus PurgeTx() = 0;
    /* 11 */ [[nodiscard]] virtual platform::FtStatus PurgeRx() = 0;
    /* 12 */ [[nodiscard]] virtual platform::FtStatus SetRts() = 0;
    /* 13 */ [[nodiscard]] virtual platform::FtStatus ClrRts() = 0;
    /* 14 */ [[nodiscard]] virtual platform::FtStatus SetDtr() = 0;
    /* 15 */ [[nodiscard]] virtual platform::FtStatus ClrDtr() = 0;
    // Applies the program-wide baud rate (UsbPortSettings).
    /* 16 */ [[nodiscard]] virtual platform::FtStatus SetBaudRate() = 0;
    // Applies the program-wide word length, stop bits and parity.
    /* 17 */ [[nodiscard]] virtual platform::FtStatus SetDataCharacteristics() = 0;
    // Applies the program-wide flow-control word with XON and XOFF, then sets the latency timer
    // to 4 ms; returns the latency call's status (a failing flow-control call is only
    // reported).
    /* 18 */ [[nodiscard]] virtual platform::FtStatus SetFlowControl() = 0;
    // Into the program-wide modem status.
    /* 19 */ [[nodiscard]] virtual platform::FtStatus GetModemStatus() = 0;
    // Applies the program-wide event and error characters.
    /* 20 */ [[nodiscard]] virtual platform::FtStatus SetChars() = 0;
    /* 21 */ [[nodiscard]] virtual platform::FtStatus SetTimeouts(std::uint32_t readTimeoutMs,
                                                                  std::uint32_t writeTimeoutMs) = 0;
    // Into ReceiveQueueCount().
    /* 22 */ [[nodiscard]] virtual platform::FtStatus GetQueueStatus() = 0;
    // Asynchronous bit-bang on all pins when on, back to the UART when off.
    /* 23 */ [[nodiscard]] virtual platform::FtStatus SetBitMode(bool on) = 0;
    // The serial and description are the texts of their 16- and 64-byte fields before the
    // first NUL (the whole field when it holds none); outputs change only on Ok.
    /* 24 */ [[nodiscard]] virtual platform::FtStatus GetDeviceInfo(std::uint32_t unused,
                                                                    std::uint32_t& deviceType,
                                                                    std::uint32_t& deviceId,
                                                                    std::string& serial,
                                                                    std::string& description) = 0;
    /* 25 */ [[nodiscard]] virtual platform::FtStatus EEUserAreaSize(std::uint32_t& size) = 0;
    // text := the first 1024 bytes of the EEPROM data, on Ok only.
    /* 26 */ [[nodiscard]] virtual platform::FtStatus EEReadText(std::string& text) = 0;
    // CTS and DSR from the program-wide modem status after reading it, also when the read
    // failed (they then show the last status read).
    /* 27 */ [[nodiscard]] virtual platform::FtStatus GetCtsDsr(bool& cts, bool& dsr) = 0;
    // Bytes waiting to be read; 0 when the queue status cannot be read.
    /* 28 */ virtual std::uint32_t BytesAvailable() = 0;
    // Reads count bytes into the front of buffer; bound is accepted and ignored. A count larger
    // than the buffer reads nothing and leaves InvalidParameter as the transfer status.
    /* 29 */ virtual std::uint32_t Read(std::uint32_t count, std::span<std::uint8_t> buffer,
                                        std::uint32_t bound) = 0;
    /* 30 */ virtual std::uint32_t Write(std::uint32_t count, std::span<const std::uint8_t> buffer,
                                         std::uint32_t bound) = 0;

    // Outside the slots: the state the operations leave behind.
    virtual platform::FtStatus LastTransferStatus() const = 0;
    virtual std::uint32_t ReceiveQueueCount() const = 0;
    virtual std::span<std::uint8_t, kBufferBytes> WriteBufferData() = 0;
    virtual std::span<const std::uint8_t, kBufferBytes> ReadBufferData() const = 0;
};
