/*
 * Drives an FTDI bridge through the D2XX layer and turns failing statuses into error boxes. An
 * open call stores the library's handle in the port object, and the later calls pass that handle
 * on, so opening comes first. Line settings are not arguments: callers write them into the one
 * object behind UsbPorts() and then call the operation that applies them. That object also holds
 * the modem status, the listing buffer that opening by name shares with the serial-number query,
 * and the report switch and sink. Transfers return byte counts and leave their status in the port
 * object.
 */
#include "instrument/usb_drv1.h"

#include <algorithm>
#include <vector>

#include "platform/message_sink.h"

using platform::FtStatus;

namespace {

constexpr std::uint32_t kFtLatencyMs = 4;
// In CBUS bit-bang mode the high nibble of the mask sets pin directions and the low nibble sets
// levels. 0xFF and 0xF0 therefore differ only in the level driven.
constexpr std::uint8_t kFtCbusHighMask = 0xFF;  // all four CBUS pins outputs, driven high
constexpr std::uint8_t kFtCbusLowMask = 0xF0;   // outputs, driven low
constexpr std::uint8_t kFtAllPinsMask = 0xFF;
// Size of the scratch buffer handed to FT_EE_Read. It must stay at least kEepromTextBytes, because
// EEReadText copies that many bytes from its front without a further check.
constexpr std::size_t kProgramDataBytes = 16000;
constexpr std::size_t kEepromTextBytes = 1024;

// The error box's texts for the statuses the port code expects to meet.
std::string_view ReportText(FtStatus status) {
    // An empty result means the status has no text here; ReportError tests for that and falls back
    // to the layer's wording.
    switch (status) {
        case FtStatus::InvalidHandle:
            return " - Invalid Handle...";
        case FtStatus::DeviceNotFound:
            return " - Device Not Found....";
        case FtStatus::DeviceNotOpened:
            return " - Device Not Opened...";
        case FtStatus::IoError:
            return " - General IO Error...";
        case FtStatus::InsufficientResources:
            return " - Insufficient Resources...";
        case FtStatus::InvalidParameter:
            return " - Invalid Parameter ...";
        default:
            return {};
    }
}

// Reports a non-Ok status under tag and hands it back.
FtStatus Reported(std::string_view tag, FtStatus status) {
    // Ok needs no test here, since ReportError ignores it; callers can wrap a library call
    // whatever its outcome.
    ReportError(tag, status);
    return status;
}

// The text of a fixed field before its first NUL, or the whole field.
std::string FixedFieldText(std::span<const char> field) {
    return std::string(field.begin(), std::find(field.begin(), field.end(), '\0'));
}

}  // namespace

void DeviceListingState::SetNameBuffer(std::string_view text) {
    // One byte is kept back for the NUL: a 60-character name is cut to 49 and the NUL lands at
    // index 49. A shorter name leaves older bytes behind its NUL, which GetNameBuffer does not
    // reach.
    const std::size_t length = std::min(text.size(), kNameBufferBytes - 1);
    std::copy_n(text.begin(), length, nameBuffer.begin());
    nameBuffer[length] = '\0';
}

std::string DeviceListingState::GetNameBuffer() {
    // The library writes into this buffer directly, so a NUL is not guaranteed. Without this one
    // the string constructor could run past the array.
    nameBuffer[kNameBufferBytes - 1] = '\0';
    return std::string(nameBuffer.data());
}

// Assigning a fresh object also clears both listings and turns the error report back on. With the
// sink null again, no box appears until a new one is set.
void UsbPortSettings::Reset() { *this = UsbPortSettings{}; }

UsbPortSettings& UsbPorts() {
    // Built on the first call and shared from then on, so a reference obtained earlier stays valid
    // and sees later changes.
    static UsbPortSettings settings;
    return settings;
}

void ReportError(std::string_view tag, FtStatus status) {
    const UsbPortSettings& settings = UsbPorts();
    // Leaves before any text is built when there is nothing to show or nowhere to show it. The
    // status itself still reaches the caller by its own route.
    if (!settings.errorReport || status == FtStatus::Ok || settings.messageSink == nullptr) return;
    std::string text(tag);
    const std::string_view known = ReportText(status);
    // Statuses the port code does not expect (those of the HID library among them) get the
    // layer's own wording rather than a bare tag.
    text += known.empty() ? " - " + std::string(platform::StatusText(status)) : std::string(known);
    settings.messageSink->ShowMessage(platform::MessageKind::Error, text);
}

FtStatus GetFTDeviceCount(platform::ID2xx& d2xx) {
    return Reported("GetFTDeviceCount", d2xx.FT_ListDevices(&UsbPorts().ftdiListing.deviceCount,
                                                            nullptr, platform::kFtListNumberOnly));
}

FtStatus GetFTDeviceSerialNo(platform::ID2xx& d2xx, std::uint32_t index) {
    DeviceListingState& listing = UsbPorts().ftdiListing;
    // The index and the flags select one device by position and ask for its serial number, which
    // arrives in the shared name buffer and replaces any name left there by an open call.
    const FtStatus status = d2xx.FT_ListDevices(
        index, listing.nameBuffer, platform::kFtListByIndex | platform::kFtOpenBySerialNumber);
    if (status == FtStatus::Ok) listing.lastSerialNumber = listing.GetNameBuffer();
    return Reported("GetFTDeviceSerialNo", status);
}

IUsbPort::~IUsbPort() = default;

TUSBdrv::TUSBdrv(platform::ID2xx& d2xx) : d2xx_(d2xx) {}

FtStatus TUSBdrv::SetBreak(bool on) {
    // The status is returned without passing through ReportError, so no box appears and the caller
    // has to act on a failure.
    return on ? d2xx_.FT_SetBreakOn(handle_) : d2xx_.FT_SetBreakOff(handle_);
}

FtStatus TUSBdrv::OpenByIndex(std::uint32_t deviceIndex) {
    // The library writes the handle straight into the member that the other operations use.
    return Reported("FT_Open", d2xx_.FT_Open(deviceIndex, &handle_));
}

FtStatus TUSBdrv::Close() { return Reported("FT_Close", d2xx_.FT_Close(handle_)); }

FtStatus TUSBdrv::OpenBySerial(std::string_view serial) {
    return OpenByName("Open_USB_Device_By_Serial_Number", serial, platform::kFtOpenBySerialNumber);
}

FtStatus TUSBdrv::OpenByDescription(std::string_view description) {
    return OpenByName("Open_USB_Device_By_Device_Description", description,
                      platform::kFtOpenByDescription);
}

FtStatus TUSBdrv::OpenByName(std::string_view tag, std::string_view name, std::uint32_t flags) {
    DeviceListingState& listing = UsbPorts().ftdiListing;
    // The name takes a round trip through the shared buffer, which applies the 49-character cut
    // before the library sees it. lastSerialNumber is not touched.
    listing.SetNameBuffer(name);
    return Reported(tag, d2xx_.FT_OpenEx(listing.GetNameBuffer(), flags, &handle_));
}

FtStatus TUSBdrv::SetCbusLines(bool high) {
    // SetBitMode reports under the same tag, so the box alone does not tell which of the two
    // failed.
    return Reported("Set_USB_Device_Bbangmode",
                    d2xx_.FT_SetBitMode(handle_, high ? kFtCbusHighMask : kFtCbusLowMask,
                                        platform::kFtBitModeCbusBitBang));
}

FtStatus TUSBdrv::GetDriverVersion(std::uint32_t& version) {
    version = 0;
    return FtStatus::NotSupported;
}

std::uint32_t TUSBdrv::WriteBuffer(std::uint32_t count) {
    // Starts at 0 so that a call that fails without setting it returns no bytes. A result of 0 is
    // ambiguous by itself; LastTransferStatus tells a failure from an empty transfer.
    std::uint32_t written = 0;
    lastTransferStatus_ = d2xx_.FT_Write(handle_, writeBuffer_, count, &written);
    ReportError("FT_Write", lastTransferStatus_);
    return written;
}

std::uint32_t TUSBdrv::ReadBuffer(std::uint32_t count) {
    // A read that times out in D2XX still ends with Ok and a smaller count, so compare the result
    // with count as well as checking the status.
    std::uint32_t read = 0;
    lastTransferStatus_ = d2xx_.FT_Read(handle_, readBuffer_, count, &read);
    ReportError("FT_Read", lastTransferStatus_);
    return read;
}

FtStatus TUSBdrv::ResetDevice() {
    return Reported("FT_ResetDevice", d2xx_.FT_ResetDevice(handle_));
}

FtStatus TUSBdrv::PurgeTx() {
    return Reported("FT_Purge TX", d2xx_.FT_Purge(handle_, platform::kFtPurgeTx));
}

FtStatus TUSBdrv::PurgeRx() {
    return Reported("FT_Purge RX", d2xx_.FT_Purge(handle_, platform::kFtPurgeRx));
}

FtStatus TUSBdrv::SetRts() { return Reported("FT_SetRTS", d2xx_.FT_SetRts(handle_)); }

FtStatus TUSBdrv::ClrRts() { return Reported("FT_ClrRTS", d2xx_.FT_ClrRts(handle_)); }

FtStatus TUSBdrv::SetDtr() { return Reported("FT_SetDTR", d2xx_.FT_SetDtr(handle_)); }

FtStatus TUSBdrv::ClrDtr() { return Reported("FT_ClrDTR", d2xx_.FT_ClrDtr(handle_)); }

FtStatus TUSBdrv::SetBaudRate() {
    // The rate is read at the moment of the call; changing the setting afterwards has no effect on
    // the device until this runs again.
    return Reported("FT_SetBaudRate", d2xx_.FT_SetBaudRate(handle_, UsbPorts().baudRate));
}

FtStatus TUSBdrv::SetDataCharacteristics() {
    const UsbPortSettings& settings = UsbPorts();
    return Reported("FT_SetDataCharacteristics",
                    d2xx_.FT_SetDataCharacteristics(handle_, settings.wordLength, settings.stopBits,
                                                    settings.parity));
}

FtStatus TUSBdrv::SetFlowControl() {
    const UsbPortSettings& settings = UsbPorts();
    ReportError("FT_SetFlowControl", d2xx_.FT_SetFlowControl(handle_, settings.flowControl,
                                                             settings.xonChar, settings.xoffChar));
    // Runs even when the flow-control call failed, and its own failure is returned but not shown.
    // Ok from here speaks for the latency timer only.
    return d2xx_.FT_SetLatencyTimer(handle_, kFtLatencyMs);
}

FtStatus TUSBdrv::GetModemStatus() {
    return Reported("FT_GetModemStatus", d2xx_.FT_GetModemStatus(handle_, &UsbPorts().modemStatus));
}

FtStatus TUSBdrv::SetChars() {
    const UsbPortSettings& settings = UsbPorts();
    // D2XX takes each enable as a separate number beside its character, hence the conversion of
    // the flags to 1 or 0.
    return Reported(
        "FT_SetChars",
        d2xx_.FT_SetChars(handle_, settings.eventChar, settings.eventCharEnabled ? 1 : 0,
                          settings.errorChar, settings.errorCharEnabled ? 1 : 0));
}

FtStatus TUSBdrv::SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    return Reported("FT_SetTimeouts", d2xx_.FT_SetTimeouts(handle_, readTimeoutMs, writeTimeoutMs));
}

FtStatus TUSBdrv::GetQueueStatus() {
    return Reported("FT_GetQueueStatus", d2xx_.FT_GetQueueStatus(handle_, &receiveQueueCount_));
}

FtStatus TUSBdrv::SetBitMode(bool on) {
    return Reported(
        "Set_USB_Device_Bbangmode",
        d2xx_.FT_SetBitMode(handle_, kFtAllPinsMask,
                            on ? platform::kFtBitModeAsyncBitBang : platform::kFtBitModeReset));
}

FtStatus TUSBdrv::GetDeviceInfo(std::uint32_t, std::uint32_t& deviceType, std::uint32_t& deviceId,
                                std::string& serial, std::string& description) {
    // The library fills local fields first, so a failed call cannot leave the caller's outputs
    // half changed.
    std::array<char, platform::kFtSerialFieldBytes> serialField{};
    std::array<char, platform::kFtDescriptionFieldBytes> descriptionField{};
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    const FtStatus status =
        d2xx_.FT_GetDeviceInfo(handle_, &type, &id, serialField, descriptionField);
    if (status == FtStatus::Ok) {
        deviceType = type;
        deviceId = id;
        serial = FixedFieldText(serialField);
        description = FixedFieldText(descriptionField);
    }
    return status;
}

FtStatus TUSBdrv::EEUserAreaSize(std::uint32_t& size) { return d2xx_.FT_EE_UASize(handle_, &size); }

FtStatus TUSBdrv::EEReadText(std::string& text) {
    // Kept on the heap because of its size. On Ok the text receives exactly 1024 bytes, NULs
    // included, so its length says nothing about how much of it is meaningful.
    std::vector<std::uint8_t> programData(kProgramDataBytes);
    const FtStatus status = d2xx_.FT_EE_Read(handle_, programData);
    if (status == FtStatus::Ok)
        text.assign(programData.begin(),
                    programData.begin() + static_cast<std::ptrdiff_t>(kEepromTextBytes));
    return status;
}

FtStatus TUSBdrv::GetCtsDsr(bool& cts, bool& dsr) {
    UsbPortSettings& settings = UsbPorts();
    // Refreshes the same shared word that GetModemStatus writes, so either call updates what the
    // other's users see.
    const FtStatus status = d2xx_.FT_GetModemStatus(handle_, &settings.modemStatus);
    ReportError("FT_GetModemStatus", status);
    cts = (settings.modemStatus & platform::kFtModemCts) != 0;
    dsr = (settings.modemStatus & platform::kFtModemDsr) != 0;
    return status;
}

std::uint32_t TUSBdrv::BytesAvailable() {
    // Queries afresh each time. The member may still hold the count of an earlier query, so a
    // failed one yields 0 rather than that old value.
    return GetQueueStatus() == FtStatus::Ok ? receiveQueueCount_ : 0;
}

std::uint32_t TUSBdrv::Read(std::uint32_t count, std::span<std::uint8_t> buffer,
                            std::uint32_t /*bound*/) {
    // Fills the caller's buffer and leaves readBuffer_ alone, but shares lastTransferStatus_ with
    // the buffered transfers, so check the status before the next transfer replaces it.
    std::uint32_t read = 0;
    lastTransferStatus_ = d2xx_.FT_Read(handle_, buffer, count, &read);
    ReportError("FT_Read", lastTransferStatus_);
    return read;
}

std::uint32_t TUSBdrv::Write(std::uint32_t count, std::span<const std::uint8_t> buffer,
                             std::uint32_t /*bound*/) {
    // Sends from the caller's buffer, not writeBuffer_. The result can be smaller than count, in
    // which case the remainder has not been sent.
    std::uint32_t written = 0;
    lastTransferStatus_ = d2xx_.FT_Write(handle_, buffer, count, &written);
    ReportError("FT_Write", lastTransferStatus_);
    return written;
}
