#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The USB-serial bridge calls the instrument link relies on, in the argument order and with the
// status numbers of the D2XX interface, so that port code reads as it would against that
// library. Two backends implement it: LibFtdiD2xx (real bridges through libftdi1) and
// SimulatedD2xx (in-process devices for tests and demonstrations). The program chooses one at
// start and hands it to the port manager. GUI thread only; nothing here throws.
namespace platform {

// Numbers fixed by the D2XX interface; callers store and compare them.
enum class FtStatus : std::uint32_t {
    Ok = 0,
    InvalidHandle = 1,
    DeviceNotFound = 2,
    DeviceNotOpened = 3,
    IoError = 4,
    InsufficientResources = 5,
    InvalidParameter = 6,
    InvalidBaudRate = 7,
    DeviceNotOpenedForErase = 8,
    DeviceNotOpenedForWrite = 9,
    FailedToWriteDevice = 10,
    EepromReadFailed = 11,
    EepromWriteFailed = 12,
    EepromEraseFailed = 13,
    EepromNotPresent = 14,
    EepromNotProgrammed = 15,
    InvalidArgs = 16,
    NotSupported = 17,
    OtherError = 18,
    DeviceListNotReady = 19,
};

// A short English text for logs and exception messages ("device not found").
std::string_view StatusText(FtStatus status);

// An open device. 0 is never handed out, so a port that was never opened holds an invalid
// handle. Handles are not reused, so a stale one after a close stays invalid.
using FtHandle = std::uint32_t;
inline constexpr FtHandle kFtNoHandle = 0;

// FT_ListDevices and FT_OpenEx flags.
inline constexpr std::uint32_t kFtListNumberOnly = 0x80000000;
inline constexpr std::uint32_t kFtListByIndex = 0x40000000;
inline constexpr std::uint32_t kFtOpenBySerialNumber = 1;
inline constexpr std::uint32_t kFtOpenByDescription = 2;

// FT_Purge mask.
inline constexpr std::uint32_t kFtPurgeRx = 1;
inline constexpr std::uint32_t kFtPurgeTx = 2;

// FT_SetDataCharacteristics values.
inline constexpr std::uint8_t kFtBits7 = 7;
inline constexpr std::uint8_t kFtBits8 = 8;
inline constexpr std::uint8_t kFtStopBits1 = 0;
inline constexpr std::uint8_t kFtStopBits2 = 2;
inline constexpr std::uint8_t kFtParityNone = 0;
inline constexpr std::uint8_t kFtParitySpace = 4;  // odd 1, even 2, mark 3 lie between

// FT_SetFlowControl words.
inline constexpr std::uint16_t kFtFlowNone = 0x0000;
inline constexpr std::uint16_t kFtFlowRtsCts = 0x0100;
inline constexpr std::uint16_t kFtFlowDtrDsr = 0x0200;
inline constexpr std::uint16_t kFtFlowXonXoff = 0x0400;

// FT_GetModemStatus bits (low byte: modem lines; next byte: line status).
inline constexpr std::uint32_t kFtModemCts = 0x10;
inline constexpr std::uint32_t kFtModemDsr = 0x20;
inline constexpr std::uint32_t kFtModemRi = 0x40;
inline constexpr std::uint32_t kFtModemDcd = 0x80;

// FT_SetBitMode modes.
inline constexpr std::uint8_t kFtBitModeReset = 0x00;
inline constexpr std::uint8_t kFtBitModeAsyncBitBang = 0x01;
inline constexpr std::uint8_t kFtBitModeCbusBitBang = 0x20;

// FT_GetDeviceInfo device types.
inline constexpr std::uint32_t kFtDeviceBm = 0;
inline constexpr std::uint32_t kFtDeviceAm = 1;
inline constexpr std::uint32_t kFtDevice2232C = 4;
inline constexpr std::uint32_t kFtDevice232R = 5;
inline constexpr std::uint32_t kFtDevice2232H = 6;
inline constexpr std::uint32_t kFtDevice4232H = 7;
inline constexpr std::uint32_t kFtDevice232H = 8;
inline constexpr std::uint32_t kFtDeviceXSeries = 9;
inline constexpr std::uint32_t kFtDeviceUnknown = 3;

// Sizes of the text fields FT_GetDeviceInfo fills. A text that fills its field has no NUL.
inline constexpr std::size_t kFtSerialFieldBytes = 16;
inline constexpr std::size_t kFtDescriptionFieldBytes = 64;

// Time-outs: a read or write time-out of 0 (the value after an open) means "do not wait": the
// call returns at once with what it could move. The D2XX library would wait without limit;
// every caller sets its time-outs right after the open, and an endless wait in a GUI-thread
// program (or a test) is never what anyone wants.
class ID2xx {
public:
    virtual ~ID2xx();

    // Number-only form: *numDevices := the number of attached devices. flags must be
    // kFtListNumberOnly and the second argument null.
    [[nodiscard]] FtStatus FT_ListDevices(std::uint32_t* numDevices, std::nullptr_t,
                                          std::uint32_t flags);
    // By-index form: the serial number (flags kFtListByIndex | kFtOpenBySerialNumber) or the
    // description (| kFtOpenByDescription) of device index (0-based), NUL-terminated into
    // buffer and cut to buffer.size() - 1 characters.
    [[nodiscard]] FtStatus FT_ListDevices(std::uint32_t index, std::span<char> buffer,
                                          std::uint32_t flags);

    // deviceNumber is the 0-based listing index. A device that some handle already holds
    // answers DeviceNotOpened; an index past the list answers DeviceNotFound.
    [[nodiscard]] virtual FtStatus FT_Open(std::uint32_t deviceNumber, FtHandle* handle) = 0;
    // name is a serial number (kFtOpenBySerialNumber) or a description (kFtOpenByDescription),
    // compared in full.
    [[nodiscard]] virtual FtStatus FT_OpenEx(std::string_view name, std::uint32_t flags,
                                             FtHandle* handle) = 0;
    [[nodiscard]] virtual FtStatus FT_Close(FtHandle handle) = 0;

    // Returns when bytesToRead bytes came or the read time-out passed, with what came (Ok
    // either way). bytesToRead larger than buffer answers InvalidParameter and reads nothing.
    [[nodiscard]] virtual FtStatus FT_Read(FtHandle handle, std::span<std::uint8_t> buffer,
                                           std::uint32_t bytesToRead,
                                           std::uint32_t* bytesReturned) = 0;
    // Returns when all bytes left, or the write time-out passed while the device held CTS off
    // under RTS/CTS flow control, with the count that left (Ok either way).
    [[nodiscard]] virtual FtStatus FT_Write(FtHandle handle, std::span<const std::uint8_t> buffer,
                                            std::uint32_t bytesToWrite,
                                            std::uint32_t* bytesWritten) = 0;

    [[nodiscard]] virtual FtStatus FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) = 0;
    [[nodiscard]] virtual FtStatus FT_SetDataCharacteristics(FtHandle handle,
                                                             std::uint8_t wordLength,
                                                             std::uint8_t stopBits,
                                                             std::uint8_t parity) = 0;
    [[nodiscard]] virtual FtStatus FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                                     std::uint8_t xon, std::uint8_t xoff) = 0;
    [[nodiscard]] virtual FtStatus FT_ResetDevice(FtHandle handle) = 0;
    [[nodiscard]] virtual FtStatus FT_SetDtr(FtHandle handle) = 0;
    [[nodiscard]] virtual FtStatus FT_ClrDtr(FtHandle handle) = 0;
    [[nodiscard]] virtual FtStatus FT_SetRts(FtHandle handle) = 0;
    [[nodiscard]] virtual FtStatus FT_ClrRts(FtHandle handle) = 0;
    // *modemStatus: kFtModem* bits in the low byte, the line status in the next byte.
    [[nodiscard]] virtual FtStatus FT_GetModemStatus(FtHandle handle,
                                                     std::uint32_t* modemStatus) = 0;
    [[nodiscard]] virtual FtStatus FT_SetChars(FtHandle handle, std::uint8_t eventChar,
                                               std::uint8_t eventCharEnabled,
                                               std::uint8_t errorChar,
                                               std::uint8_t errorCharEnabled) = 0;
    [[nodiscard]] virtual FtStatus FT_Purge(FtHandle handle, std::uint32_t mask) = 0;
    // Milliseconds.
    [[nodiscard]] virtual FtStatus FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeout,
                                                  std::uint32_t writeTimeout) = 0;
    // *rxBytes: bytes received and not yet read.
    [[nodiscard]] virtual FtStatus FT_GetQueueStatus(FtHandle handle, std::uint32_t* rxBytes) = 0;
    [[nodiscard]] virtual FtStatus FT_SetBreakOn(FtHandle handle) = 0;
    [[nodiscard]] virtual FtStatus FT_SetBreakOff(FtHandle handle) = 0;
    // Milliseconds the bridge waits before it sends a part-filled transfer to the host.
    [[nodiscard]] virtual FtStatus FT_SetLatencyTimer(FtHandle handle, std::uint8_t timerMs) = 0;
    [[nodiscard]] virtual FtStatus FT_SetBitMode(FtHandle handle, std::uint8_t mask,
                                                 std::uint8_t mode) = 0;
    // *deviceId: vendor in the high 16 bits, product in the low 16 bits. The texts are copied
    // into their fields and NUL-terminated only when shorter than the field.
    [[nodiscard]] virtual FtStatus FT_GetDeviceInfo(
        FtHandle handle, std::uint32_t* deviceType, std::uint32_t* deviceId,
        std::span<char, kFtSerialFieldBytes> serialNumber,
        std::span<char, kFtDescriptionFieldBytes> description) = 0;
    // Size in bytes of the EEPROM's free user area.
    [[nodiscard]] virtual FtStatus FT_EE_UASize(FtHandle handle, std::uint32_t* size) = 0;
    // Our form of the program-data read: the raw EEPROM image is copied to the front of
    // programData (cut to its size) and the rest zeroed.
    [[nodiscard]] virtual FtStatus FT_EE_Read(FtHandle handle,
                                              std::span<std::uint8_t> programData) = 0;

    // What the last failing call found out beyond its status (the library's own reason, a
    // path, a permission), or empty.
    virtual std::string LastErrorText() const = 0;

protected:
    [[nodiscard]] virtual FtStatus ListDeviceCount(std::uint32_t* count) = 0;
    // serialNumber selects the serial, else the description, of device index.
    [[nodiscard]] virtual FtStatus ListDeviceText(std::uint32_t index, bool serialNumber,
                                                  std::string* text) = 0;
};

// Copies text into a fixed field as FT_GetDeviceInfo does: NUL-terminated when shorter than
// the field, the first field.size() characters without a NUL otherwise.
void FillDeviceInfoField(std::span<char> field, std::string_view text);

}  // namespace platform
