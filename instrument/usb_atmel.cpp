/*
 * Carries out the port operations through a table of kxhid function pointers, on the one handle
 * that an open call fills. Statuses are cast to the program's own type, and many pass through
 * ReportError on the way out. Baud rate, framing, flow control and special characters come from
 * the shared record behind UsbPorts(), so a caller writes its values there before calling the
 * matching setter. Reads and writes share one helper that checks the count against the buffer and
 * keeps the status for LastTransferStatus, because their return value is the byte count.
 */
#include "instrument/usb_atmel.h"

#include <array>

#include "instrument/usb_drv1.h"

using platform::FtStatus;

namespace {

constexpr std::uint8_t kLatencyMs = 4;
constexpr std::uint8_t kCbusHighMask = 0xFF;
constexpr std::uint8_t kCbusLowMask = 0xF0;
constexpr std::uint8_t kAllPinsMask = 0xFF;

// The number is carried across unchanged, so comparisons with FtStatus::Ok hold only while both
// types number their codes alike.
FtStatus AsStatus(KX_STATUS status) { return static_cast<FtStatus>(status); }

// Successful results go to ReportError too; callers hand over the raw status without testing it
// first.
FtStatus Reported(std::string_view tag, KX_STATUS status) {
    ReportError(tag, AsStatus(status));
    return AsStatus(status);
}

// The text of a fixed field before its first NUL, or the whole field.
template <std::size_t N>
std::string FieldText(const std::array<char, N>& field) {
    // The bound matters for a field filled to its last byte: without a NUL, building the string
    // from the pointer alone would read past the array.
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string(field.data(), length);
}

// One read or write of count bytes through room bytes: the byte count moved, with the status
// kept in last. A count larger than the room moves nothing.
template <class Call>
std::uint32_t Transfer(FtStatus& last, std::string_view tag, std::uint32_t count, std::size_t room,
                       Call call) {
    KX_DWORD moved = 0;
    // An oversized count never reaches the library: asking for 300 bytes with room for 256 gives
    // InvalidParameter and a moved count of 0. Otherwise the library fills moved, and a short
    // transfer shows up as a smaller return value.
    last = count > room ? FtStatus::InvalidParameter : AsStatus(call(&moved));
    ReportError(tag, last);
    return moved;
}

}  // namespace

FtStatus GetatmelDeviceCount(const KxhidBinding& kxhid) {
    return Reported("GetatmelDeviceCount", kxhid.KX_ListDevices(&UsbPorts().hidListing.deviceCount,
                                                                nullptr, KX_LIST_NUMBER_ONLY));
}

FtStatus GetatmelDeviceSerialNo(const KxhidBinding& kxhid, std::uint32_t index) {
    DeviceListingState& listing = UsbPorts().hidListing;
    // With KX_LIST_BY_INDEX the first argument carries the index itself in the pointer's bits,
    // hence the cast; it is not an address to read from.
    const KX_STATUS status = kxhid.KX_ListDevices(
        reinterpret_cast<void*>(static_cast<std::uintptr_t>(index)), listing.nameBuffer.data(),
        KX_LIST_BY_INDEX | KX_OPEN_BY_SERIAL_NUMBER);
    // A failed read leaves the last serial as it was. EnumerateDevices relies on this: it stores
    // "-" first and skips the device if that is still there.
    if (status == KX_OK) listing.lastSerialNumber = listing.GetNameBuffer();
    return Reported("GetatmelDeviceSerialNo", status);
}

TUSBatmel::TUSBatmel(const KxhidBinding& kxhid) : kxhid_(kxhid) {}

FtStatus TUSBatmel::SetBreak(bool on) {
    return AsStatus(on ? kxhid_.KX_SetBreakOn(handle_) : kxhid_.KX_SetBreakOff(handle_));
}

FtStatus TUSBatmel::OpenByIndex(std::uint32_t deviceIndex) {
    return Reported("KX_Open", kxhid_.KX_Open(static_cast<int>(deviceIndex), &handle_));
}

FtStatus TUSBatmel::Close() { return Reported("KX_Close", kxhid_.KX_Close(handle_)); }

FtStatus TUSBatmel::OpenBySerial(std::string_view serial) {
    return OpenByName("Open_USB_Device_By_Serial_Number", serial, KX_OPEN_BY_SERIAL_NUMBER);
}

FtStatus TUSBatmel::OpenByDescription(std::string_view description) {
    return OpenByName("Open_USB_Device_By_Device_Description", description, KX_OPEN_BY_DESCRIPTION);
}

FtStatus TUSBatmel::OpenByName(std::string_view tag, std::string_view name, std::uint32_t flags) {
    DeviceListingState& listing = UsbPorts().hidListing;
    // The name goes through the shared listing buffer, which supplies the writable pointer
    // KX_OpenEx is given; whatever name the buffer held before is replaced.
    listing.SetNameBuffer(name);
    return Reported(tag, kxhid_.KX_OpenEx(listing.nameBuffer.data(), flags, &handle_));
}

FtStatus TUSBatmel::SetCbusLines(bool high) {
    // In CBUS bit-bang mode the upper four mask bits make the pins outputs and the lower four give
    // their levels, so 0xFF drives all four high and 0xF0 drives them low.
    return Reported("Set_USB_Device_Bbangmode",
                    kxhid_.KX_SetBitMode(handle_, high ? kCbusHighMask : kCbusLowMask,
                                         platform::kFtBitModeCbusBitBang));
}

FtStatus TUSBatmel::GetDriverVersion(std::uint32_t& version) {
    version = 0;
    return FtStatus::Ok;
}

// Sends from the start of the port's own buffer, so the bytes must first be placed there through
// WriteBufferData(). The final 0 is the bound, which Write ignores.
std::uint32_t TUSBatmel::WriteBuffer(std::uint32_t count) { return Write(count, writeBuffer_, 0); }

std::uint32_t TUSBatmel::ReadBuffer(std::uint32_t count) { return Read(count, readBuffer_, 0); }

FtStatus TUSBatmel::ResetDevice() {
    return Reported("KX_ResetDevice", kxhid_.KX_ResetDevice(handle_));
}

FtStatus TUSBatmel::PurgeTx() {
    return Reported("KX_Purge TX", kxhid_.KX_Purge(handle_, KX_PURGE_TX));
}

FtStatus TUSBatmel::PurgeRx() {
    return Reported("KX_Purge RX", kxhid_.KX_Purge(handle_, KX_PURGE_RX));
}

FtStatus TUSBatmel::SetRts() { return Reported("KX_SetRTS", kxhid_.KX_SetRts(handle_)); }

FtStatus TUSBatmel::ClrRts() { return Reported("KX_ClrRTS", kxhid_.KX_ClrRts(handle_)); }

FtStatus TUSBatmel::SetDtr() { return Reported("KX_SetDTR", kxhid_.KX_SetDtr(handle_)); }

FtStatus TUSBatmel::ClrDtr() { return Reported("KX_ClrDTR", kxhid_.KX_ClrDtr(handle_)); }

FtStatus TUSBatmel::SetBaudRate() {
    // The rate is read at the moment of the call; changing the shared value alone does not alter
    // an open device.
    return Reported("KX_SetBaudRate", kxhid_.KX_SetBaudRate(handle_, UsbPorts().baudRate));
}

FtStatus TUSBatmel::SetDataCharacteristics() {
    const UsbPortSettings& settings = UsbPorts();
    return Reported("KX_SetDataCharacteristics",
                    kxhid_.KX_SetDataCharacteristics(handle_, settings.wordLength,
                                                     settings.stopBits, settings.parity));
}

FtStatus TUSBatmel::SetFlowControl() {
    const UsbPortSettings& settings = UsbPorts();
    // Two calls are made here: the flow control result goes to ReportError only, while the
    // returned status is that of the latency timer.
    ReportError("KX_SetFlowControl",
                AsStatus(kxhid_.KX_SetFlowControl(handle_, settings.flowControl, settings.xonChar,
                                                  settings.xoffChar)));
    return AsStatus(kxhid_.KX_SetLatencyTimer(handle_, kLatencyMs));
}

FtStatus TUSBatmel::GetModemStatus() {
    return Reported("KX_GetModemStatus",
                    kxhid_.KX_GetModemStatus(handle_, &UsbPorts().modemStatus));
}

FtStatus TUSBatmel::SetChars() {
    const UsbPortSettings& settings = UsbPorts();
    return Reported(
        "FT_SetChars",
        kxhid_.KX_SetChars(handle_, settings.eventChar, settings.eventCharEnabled ? 1 : 0,
                           settings.errorChar, settings.errorCharEnabled ? 1 : 0));
}

FtStatus TUSBatmel::SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    return Reported("FT_SetTimeouts",
                    kxhid_.KX_SetTimeouts(handle_, readTimeoutMs, writeTimeoutMs));
}

FtStatus TUSBatmel::GetQueueStatus() {
    return Reported("FT_GetQueueStatus", kxhid_.KX_GetQueueStatus(handle_, &receiveQueueCount_));
}

FtStatus TUSBatmel::SetBitMode(bool on) {
    return Reported(
        "Set_USB_Device_Bbangmode",
        kxhid_.KX_SetBitMode(handle_, kAllPinsMask,
                             on ? platform::kFtBitModeAsyncBitBang : platform::kFtBitModeReset));
}

FtStatus TUSBatmel::GetDeviceInfo(std::uint32_t, std::uint32_t&, std::uint32_t& deviceId,
                                  std::string& serial, std::string& description) {
    // Local fields receive the answer so that the caller's variables change only on Ok; SetOpen
    // needs that to keep the old identity on failure.
    std::array<char, platform::kFtSerialFieldBytes> serialField{};
    std::array<char, platform::kFtDescriptionFieldBytes> descriptionField{};
    KX_DWORD id = 0;
    const FtStatus status = AsStatus(kxhid_.KX_GetDeviceInfo(
        handle_, nullptr, &id, serialField.data(), descriptionField.data(), nullptr));
    if (status == FtStatus::Ok) {
        deviceId = id;
        serial = FieldText(serialField);
        description = FieldText(descriptionField);
    }
    return status;
}

FtStatus TUSBatmel::EEUserAreaSize(std::uint32_t& size) {
    return AsStatus(kxhid_.KX_EE_UASize(handle_, &size));
}

FtStatus TUSBatmel::EEReadText(std::string&) {
    return AsStatus(kxhid_.KX_EE_Read(handle_, nullptr));
}

FtStatus TUSBatmel::GetCtsDsr(bool& cts, bool& dsr) {
    // Starting from zero makes both lines read as off when the call fails without storing a
    // status.
    KX_DWORD status = 0;
    const FtStatus result =
        Reported("KX_GetModemStatus", kxhid_.KX_GetModemStatus(handle_, &status));
    cts = (status & KX_MODEM_CTS) != 0;
    dsr = (status & KX_MODEM_DSR) != 0;
    return result;
}

std::uint32_t TUSBatmel::BytesAvailable() {
    // The queue is asked afresh each time, and a failed query counts as empty rather than
    // returning the count of an earlier one.
    return GetQueueStatus() == FtStatus::Ok ? receiveQueueCount_ : 0;
}

std::uint32_t TUSBatmel::Read(std::uint32_t count, std::span<std::uint8_t> buffer,
                              std::uint32_t /*bound*/) {
    // The limit is the span's own size; the separate bound argument plays no part.
    return Transfer(lastTransferStatus_, "KX_Read", count, buffer.size(), [&](KX_DWORD* moved) {
        return kxhid_.KX_Read(handle_, buffer.data(), count, moved);
    });
}

std::uint32_t TUSBatmel::Write(std::uint32_t count, std::span<const std::uint8_t> buffer,
                               std::uint32_t /*bound*/) {
    return Transfer(lastTransferStatus_, "KX_Write", count, buffer.size(), [&](KX_DWORD* moved) {
        return kxhid_.KX_Write(handle_, buffer.data(), count, moved);
    });
}
