/*
 * Turns status numbers into log texts and does the part of device listing that does not depend on
 * the backend. The two FT_ListDevices forms check flags and arguments, then call the virtual
 * ListDeviceCount or ListDeviceText that a backend supplies, so those are reached only with an
 * accepted request. FillDeviceInfoField is a separate helper for fixed-size text fields.
 */
#include "platform/d2xx.h"

#include <algorithm>

namespace platform {

std::string_view StatusText(FtStatus status) {
    switch (status) {
        case FtStatus::Ok:
            return "ok";
        case FtStatus::InvalidHandle:
            return "invalid handle";
        case FtStatus::DeviceNotFound:
            return "device not found";
        case FtStatus::DeviceNotOpened:
            return "device not opened";
        case FtStatus::IoError:
            return "I/O error";
        case FtStatus::InsufficientResources:
            return "insufficient resources";
        case FtStatus::InvalidParameter:
            return "invalid parameter";
        case FtStatus::InvalidBaudRate:
            return "invalid baud rate";
        case FtStatus::DeviceNotOpenedForErase:
            return "device not opened for erase";
        case FtStatus::DeviceNotOpenedForWrite:
            return "device not opened for write";
        case FtStatus::FailedToWriteDevice:
            return "failed to write device";
        case FtStatus::EepromReadFailed:
            return "EEPROM read failed";
        case FtStatus::EepromWriteFailed:
            return "EEPROM write failed";
        case FtStatus::EepromEraseFailed:
            return "EEPROM erase failed";
        case FtStatus::EepromNotPresent:
            return "EEPROM not present";
        case FtStatus::EepromNotProgrammed:
            return "EEPROM not programmed";
        case FtStatus::InvalidArgs:
            return "invalid arguments";
        case FtStatus::NotSupported:
            return "not supported";
        case FtStatus::OtherError:
            return "other error";
        case FtStatus::DeviceListNotReady:
            return "device list not ready";
    }
    // Reached by a number outside the enumeration, for example one cast from an integer.
    return "unknown status";
}

ID2xx::~ID2xx() = default;

FtStatus ID2xx::FT_ListDevices(std::uint32_t* numDevices, std::nullptr_t, std::uint32_t flags) {
    if (numDevices == nullptr || flags != kFtListNumberOnly) return FtStatus::InvalidParameter;
    return ListDeviceCount(numDevices);
}

FtStatus ID2xx::FT_ListDevices(std::uint32_t index, std::span<char> buffer, std::uint32_t flags) {
    // Removing the index bit leaves the selector: 0x40000001 gives 1, the serial number, while
    // 0x40000003 gives 3 and is refused.
    const std::uint32_t which = flags & ~kFtListByIndex;
    if ((flags & kFtListByIndex) == 0 || buffer.empty() ||
        (which != kFtOpenBySerialNumber && which != kFtOpenByDescription))
        return FtStatus::InvalidParameter;
    // Collected in a local string first, so a failing backend leaves the caller's buffer as it
    // was.
    std::string text;
    const FtStatus status = ListDeviceText(index, which == kFtOpenBySerialNumber, &text);
    if (status != FtStatus::Ok) return status;
    // The D2XX library writes up to 64 characters whatever the buffer holds; here the text is
    // cut so that a short buffer can never be overrun.
    const std::size_t length = std::min(text.size(), buffer.size() - 1);
    // A text of 20 characters in a buffer of 16 gives 15 characters and the NUL. The check for an
    // empty buffer above keeps size() - 1 from wrapping.
    std::copy_n(text.begin(), length, buffer.begin());
    buffer[length] = '\0';
    return FtStatus::Ok;
}

void FillDeviceInfoField(std::span<char> field, std::string_view text) {
    // Cleared first, so the bytes behind a shorter text are NUL and nothing old stays in the
    // field.
    std::ranges::fill(field, '\0');
    std::copy_n(text.begin(), std::min(text.size(), field.size()), field.begin());
}

}  // namespace platform
