#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/d2xx.h"

struct ftdi_context;

namespace platform {

// The D2XX layer over libftdi1 for real bridges (the vendor and product ids libftdi knows as
// its defaults). Every listing enumerates the bus again, so indices follow what is attached
// now. The listings share one library context, kept from the first on: making a context
// reads the whole bus (about 1.6 ms), and the device check lists every second, while a kept
// context's device list is kept up to date by the USB library from the kernel's device
// notifications. Reads wait on the steady clock for their time-out; the bridge's own latency timer
// paces each poll, so a wait does not spin. Opening needs write access to the USB device
// node; a refusal answers DeviceNotOpened and LastErrorText says why. GUI thread only.
class LibFtdiD2xx : public ID2xx {
public:
    LibFtdiD2xx();
    ~LibFtdiD2xx() override;
    LibFtdiD2xx(const LibFtdiD2xx&) = delete;
    LibFtdiD2xx& operator=(const LibFtdiD2xx&) = delete;

    FtStatus FT_Open(std::uint32_t deviceNumber, FtHandle* handle) override;
    FtStatus FT_OpenEx(std::string_view name, std::uint32_t flags, FtHandle* handle) override;
    FtStatus FT_Close(FtHandle handle) override;
    FtStatus FT_Read(FtHandle handle, std::span<std::uint8_t> buffer, std::uint32_t bytesToRead,
                     std::uint32_t* bytesReturned) override;
    FtStatus FT_Write(FtHandle handle, std::span<const std::uint8_t> buffer,
                      std::uint32_t bytesToWrite, std::uint32_t* bytesWritten) override;
    FtStatus FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) override;
    FtStatus FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                       std::uint8_t stopBits, std::uint8_t parity) override;
    FtStatus FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl, std::uint8_t xon,
                               std::uint8_t xoff) override;
    FtStatus FT_ResetDevice(FtHandle handle) override;
    FtStatus FT_SetDtr(FtHandle handle) override;
    FtStatus FT_ClrDtr(FtHandle handle) override;
    FtStatus FT_SetRts(FtHandle handle) override;
    FtStatus FT_ClrRts(FtHandle handle) override;
    FtStatus FT_GetModemStatus(FtHandle handle, std::uint32_t* modemStatus) override;
    FtStatus FT_SetChars(FtHandle handle, std::uint8_t eventChar, std::uint8_t eventCharEnabled,
                         std::uint8_t errorChar, std::uint8_t errorCharEnabled) override;
    FtStatus FT_Purge(FtHandle handle, std::uint32_t mask) override;
    FtStatus FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeout,
                            std::uint32_t writeTimeout) override;
    FtStatus FT_GetQueueStatus(FtHandle handle, std::uint32_t* rxBytes) override;
    FtStatus FT_SetBreakOn(FtHandle handle) override;
    FtStatus FT_SetBreakOff(FtHandle handle) override;
    FtStatus FT_SetLatencyTimer(FtHandle handle, std::uint8_t timerMs) override;
    FtStatus FT_SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) override;
    FtStatus FT_GetDeviceInfo(FtHandle handle, std::uint32_t* deviceType, std::uint32_t* deviceId,
                              std::span<char, kFtSerialFieldBytes> serialNumber,
                              std::span<char, kFtDescriptionFieldBytes> description) override;
    // libftdi does not tell the user area apart from the rest: NotSupported.
    FtStatus FT_EE_UASize(FtHandle handle, std::uint32_t* size) override;
    FtStatus FT_EE_Read(FtHandle handle, std::span<std::uint8_t> programData) override;
    std::string LastErrorText() const override { return lastError_; }

protected:
    FtStatus ListDeviceCount(std::uint32_t* count) override;
    FtStatus ListDeviceText(std::uint32_t index, bool serialNumber, std::string* text) override;

private:
    struct Session;  // one open bridge; defined in the .cpp with the libftdi types
    struct Listing;  // the context the listings share

    Session* Find(FtHandle handle);
    FtStatus Fail(FtStatus status, std::string text);
    // Opens the n-th listed bridge whose serial or description matches (any when the match is
    // empty).
    FtStatus OpenMatching(std::uint32_t skip, std::string_view match, bool bySerial,
                          FtHandle* handle);

    // DTR or RTS through set (ftdi_setdtr or ftdi_setrts).
    FtStatus SetLine(FtHandle handle, int (*set)(ftdi_context*, int), int state);
    FtStatus SetBreak(FtHandle handle, bool on);

    // The listings' context, made at the first listing; null when libftdi cannot start.
    ftdi_context* ListingContext();

    std::unique_ptr<Listing> listing_;
    std::map<FtHandle, std::unique_ptr<Session>> sessions_;
    FtHandle nextHandle_ = 1;
    std::string lastError_;
};

}  // namespace platform
