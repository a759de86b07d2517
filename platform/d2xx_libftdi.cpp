/*
 * Carries out the bridge calls through libftdi1 and libusb. An open lists the bus through a fresh
 * context, picks one bridge and stores a Session under a new handle; the later calls look that
 * session up and answer InvalidHandle when it is gone. Received bytes reach the caller either
 * straight from libftdi or through the session's fetched buffer, which FT_GetQueueStatus fills and
 * FT_Read empties first. Listing uses a context of its own, made on first use and shared by the
 * listing calls. Fail keeps the reason for a failure in lastError_ next to the returned status.
 */
#include "platform/d2xx_libftdi.h"

#include <ftdi.h>
#include <libusb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "platform/number_text.h"

namespace platform {

namespace {

// A context from ftdi_new must go back through ftdi_free, which also gives up the libusb context
// inside it.
struct FtdiFree {
    void operator()(ftdi_context* context) const noexcept { ftdi_free(context); }
};
using FtdiContext = std::unique_ptr<ftdi_context, FtdiFree>;

// Freeing the list also drops its references to the libusb devices, so a device pointer taken from
// it must be used before this runs.
struct DeviceListFree {
    void operator()(ftdi_device_list* list) const noexcept { ftdi_list_free2(list); }
};
using DeviceList = std::unique_ptr<ftdi_device_list, DeviceListFree>;

// One entry of a bus listing. The texts are copies and outlive the list; the device pointer does
// not.
struct ListedBridge {
    libusb_device* device;  // referenced by the DeviceList it came from
    std::string serialNumber;
    std::string description;
};

// libftdi keeps a write time-out of its own; 0 would make libusb wait for ever.
constexpr int kDefaultWriteTimeoutMs = 5000;
// The most one FT_GetQueueStatus call takes from libftdi; what is left over is picked up by the
// next call or by FT_Read.
constexpr std::size_t kQueueChunkBytes = 4096;
// The largest EEPROM image libftdi keeps (its own limit is internal to the library).
constexpr std::size_t kMaxEepromBytes = 256;

// Joins what was being done with libftdi's reason, as in "FT_Read: <reason>", or gives the first
// part alone when there is no reason. The context holds only its latest error, so call this before
// any further libftdi call on it.
std::string ErrorOf(ftdi_context* context, std::string_view doing) {
    std::string text(doing);
    const char* reason = context != nullptr ? ftdi_get_error_string(context) : nullptr;
    if (reason != nullptr && *reason != '\0') text += std::string(": ") + reason;
    return text;
}

// Lists the bridges on the bus through context, which must not have a device open. The
// devices stay usable while list lives. A bridge whose strings cannot be read (no access)
// is listed with empty texts.
int Enumerate(ftdi_context* context, DeviceList& list, std::vector<ListedBridge>& bridges) {
    ftdi_device_list* raw = nullptr;
    // Vendor and product 0 select libftdi's table of the FTDI default ids (0403:6001, 6010,
    // 6011, 6014 and 6015), which the instruments' udev rule names too.
    const int found = ftdi_usb_find_all(context, &raw, 0, 0);
    // Ownership passes before the error check, so the early return leaks nothing. The loop still
    // walks raw, which list now keeps alive.
    list.reset(raw);
    if (found < 0) return found;
    for (ftdi_device_list* entry = raw; entry != nullptr; entry = entry->next) {
        std::array<char, 128> description{};
        std::array<char, 128> serial{};
        ListedBridge bridge{entry->dev, {}, {}};
        // libftdi opens the device through context to read the strings and closes it again, which
        // is why context must not hold an open one. Null with length 0 skips the manufacturer
        // text.
        if (ftdi_usb_get_strings(context, entry->dev, nullptr, 0, description.data(),
                                 static_cast<int>(description.size()), serial.data(),
                                 static_cast<int>(serial.size())) == 0) {
            bridge.serialNumber = serial.data();
            bridge.description = description.data();
        }
        // Added even when the strings failed, so that a position in bridges stays the position on
        // the bus that a device index counts.
        bridges.push_back(std::move(bridge));
    }
    return found;
}

// A plain cast would be wrong because the numberings differ: libftdi has TYPE_AM as 0 and TYPE_BM
// as 1, D2XX has them the other way round.
std::uint32_t DeviceTypeOf(ftdi_chip_type type) {
    switch (type) {
        case TYPE_AM:
            return kFtDeviceAm;
        case TYPE_BM:
            return kFtDeviceBm;
        case TYPE_2232C:
            return kFtDevice2232C;
        case TYPE_R:
            return kFtDevice232R;
        case TYPE_2232H:
            return kFtDevice2232H;
        case TYPE_4232H:
            return kFtDevice4232H;
        case TYPE_232H:
            return kFtDevice232H;
        case TYPE_230X:
            return kFtDeviceXSeries;
    }
    // Also the answer for a chip type that a newer libftdi may add.
    return kFtDeviceUnknown;
}

}  // namespace

// What one open handle owns. The type, id and texts are taken once at the open, so
// FT_GetDeviceInfo answers without USB traffic.
struct LibFtdiD2xx::Session {
    FtdiContext context;
    std::uint32_t deviceType = kFtDeviceUnknown;
    std::uint32_t deviceId = 0;
    std::string serialNumber;
    std::string description;
    // Used by the loop in FT_Read, not by libftdi; 0 means a single attempt.
    std::uint32_t readTimeoutMs = 0;
    // Bytes fetched by FT_GetQueueStatus and not read yet; libftdi has no way to ask the
    // bridge how much it holds without taking it.
    std::vector<std::uint8_t> fetched;
    // The line setting last accepted by the bridge, 8 bits, 1 stop bit and no parity until a
    // caller changes it. SetBreak has to send it again with each break change.
    ftdi_bits_type bits = BITS_8;
    ftdi_stopbits_type stopBits = STOP_BIT_1;
    ftdi_parity_type parity = NONE;
};

// Kept apart from the sessions, so that listing never runs on a context that has a device open.
struct LibFtdiD2xx::Listing {
    FtdiContext context;
};

LibFtdiD2xx::LibFtdiD2xx() = default;

// Closes the devices while their contexts still exist; the sessions, which free the contexts, are
// destroyed with the map afterwards.
LibFtdiD2xx::~LibFtdiD2xx() {
    for (auto& [handle, session] : sessions_) ftdi_usb_close(session->context.get());
}

// Gives null for a handle that is closed or was never issued. The map keeps ownership, so the
// pointer is good only until FT_Close erases the session.
LibFtdiD2xx::Session* LibFtdiD2xx::Find(FtHandle handle) {
    const auto found = sessions_.find(handle);
    return found == sessions_.end() ? nullptr : found->second.get();
}

// Returns the status it was given, so that a caller can record the reason and leave in one
// statement.
FtStatus LibFtdiD2xx::Fail(FtStatus status, std::string text) {
    lastError_ = std::move(text);
    return status;
}

// Makes the context on first use and keeps it. When ftdi_new fails the pointer stays null, so the
// next listing call tries again.
ftdi_context* LibFtdiD2xx::ListingContext() {
    if (!listing_) listing_ = std::make_unique<Listing>();
    if (!listing_->context) listing_->context.reset(ftdi_new());
    return listing_->context.get();
}

FtStatus LibFtdiD2xx::ListDeviceCount(std::uint32_t* count) {
    ftdi_context* context = ListingContext();
    if (context == nullptr) return Fail(FtStatus::InsufficientResources, "cannot start libftdi");
    DeviceList list;
    std::vector<ListedBridge> bridges;
    const int found = Enumerate(context, list, bridges);
    // A machine without USB access has no devices to offer; the reason stays readable.
    if (found < 0) lastError_ = ErrorOf(context, "cannot list USB devices");
    *count = static_cast<std::uint32_t>(bridges.size());
    return FtStatus::Ok;
}

// Lists the bus anew on each call, so index counts in the list of that moment: plugging or
// removing a bridge between two calls can shift it.
FtStatus LibFtdiD2xx::ListDeviceText(std::uint32_t index, bool serialNumber, std::string* text) {
    ftdi_context* context = ListingContext();
    if (context == nullptr) return Fail(FtStatus::InsufficientResources, "cannot start libftdi");
    DeviceList list;
    std::vector<ListedBridge> bridges;
    Enumerate(context, list, bridges);
    // Also covers a failed listing, which leaves bridges empty.
    if (index >= bridges.size())
        return Fail(FtStatus::DeviceNotFound, "no USB-serial device at index " + IntToStr(index));
    *text = serialNumber ? bridges[index].serialNumber : bridges[index].description;
    return FtStatus::Ok;
}

// Shared by both ways to open. Entries that fit match are counted and the one after skip of them
// is taken; an empty match fits every entry. FT_Open(2) therefore passes two bridges and takes the
// third, while FT_OpenEx with skip 0 takes the first bridge whose text equals the name.
FtStatus LibFtdiD2xx::OpenMatching(std::uint32_t skip, std::string_view match, bool bySerial,
                                   FtHandle* handle) {
    if (handle == nullptr) return FtStatus::InvalidParameter;
    // Held locally until the open has succeeded, so every early return frees the context. The list
    // is declared later and therefore destroyed first, while the libusb context its devices belong
    // to is still there.
    auto session = std::make_unique<Session>();
    session->context.reset(ftdi_new());
    if (!session->context) return Fail(FtStatus::InsufficientResources, "cannot start libftdi");
    ftdi_context* context = session->context.get();
    // Listed through the session's own context: a device belongs to the libusb context that
    // found it, and the listing context must not die before the session.
    DeviceList list;
    std::vector<ListedBridge> bridges;
    Enumerate(context, list, bridges);
    const ListedBridge* chosen = nullptr;
    for (const ListedBridge& bridge : bridges) {
        const std::string& text = bySerial ? bridge.serialNumber : bridge.description;
        if (!match.empty() && text != match) continue;
        // Only matching entries lower skip: with 1, the first match brings it to 0 and the second
        // is chosen. The wrap past 0 on that last step does not matter, as the loop ends there.
        if (skip-- == 0) {
            chosen = &bridge;
            break;
        }
    }
    if (chosen == nullptr) return Fail(FtStatus::DeviceNotFound, "no such USB-serial device");
    // chosen points into bridges and its device is kept by list, so both must still be alive here.
    if (ftdi_usb_open_dev(context, chosen->device) < 0)
        return Fail(FtStatus::DeviceNotOpened,
                    ErrorOf(context, "cannot open the USB-serial device") +
                        " (it may be in use, or the instrument's udev rule is missing)");
    // A failed descriptor read does not fail the open; the id then stays 0. Vendor 0x0403 with
    // product 0x6001 gives 0x04036001.
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(chosen->device, &descriptor) == 0)
        session->deviceId =
            (static_cast<std::uint32_t>(descriptor.idVendor) << 16) | descriptor.idProduct;
    // libftdi works out the chip type while opening, so it can be read only after
    // ftdi_usb_open_dev.
    session->deviceType = DeviceTypeOf(context->type);
    session->serialNumber = chosen->serialNumber;
    session->description = chosen->description;
    // The caller's handle is written after the session is stored, so a failed open leaves it
    // unchanged.
    const FtHandle opened = nextHandle_++;
    sessions_[opened] = std::move(session);
    *handle = opened;
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_Open(std::uint32_t deviceNumber, FtHandle* handle) {
    // With an empty match the choice between serial number and description has no effect.
    return OpenMatching(deviceNumber, {}, true, handle);
}

FtStatus LibFtdiD2xx::FT_OpenEx(std::string_view name, std::uint32_t flags, FtHandle* handle) {
    if (flags != kFtOpenBySerialNumber && flags != kFtOpenByDescription)
        return FtStatus::InvalidParameter;
    // An empty name would fit every entry in OpenMatching and open the first bridge on the bus.
    if (name.empty()) return FtStatus::DeviceNotFound;
    return OpenMatching(0, name, flags == kFtOpenBySerialNumber, handle);
}

FtStatus LibFtdiD2xx::FT_Close(FtHandle handle) {
    const auto found = sessions_.find(handle);
    if (found == sessions_.end()) return FtStatus::InvalidHandle;
    ftdi_usb_close(found->second->context.get());
    // Destroys the session with its context and any fetched bytes, so pointers obtained from Find
    // end here and the USB close has to come before.
    sessions_.erase(found);
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_Read(FtHandle handle, std::span<std::uint8_t> buffer,
                              std::uint32_t bytesToRead, std::uint32_t* bytesReturned) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    if (bytesReturned == nullptr || bytesToRead > buffer.size()) return FtStatus::InvalidParameter;
    // Bytes that FT_GetQueueStatus took earlier are older than those still in the bridge and must
    // be delivered first. With 5 fetched and 8 wanted, 5 come from here and the loop asks for 3;
    // with 10 fetched, 8 are handed over, 2 stay and the loop does not run.
    std::uint32_t got =
        std::min<std::uint32_t>(bytesToRead, static_cast<std::uint32_t>(session->fetched.size()));
    std::copy_n(session->fetched.begin(), got, buffer.begin());
    session->fetched.erase(session->fetched.begin(), session->fetched.begin() + got);
    // A monotonic clock, so that a change of the wall clock cannot stretch or cut the wait.
    const auto start = std::chrono::steady_clock::now();
    while (got < bytesToRead) {
        const int read = ftdi_read_data(session->context.get(), buffer.data() + got,
                                        static_cast<int>(bytesToRead - got));
        // The bytes that came before the failure are already in buffer, so their count is reported
        // along with the error.
        if (read < 0) {
            *bytesReturned = got;
            return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "FT_Read"));
        }
        got += static_cast<std::uint32_t>(read);
        // Time is checked after the read, so a time-out of 0 still makes one attempt and returns
        // what it brought.
        const auto waited = std::chrono::steady_clock::now() - start;
        if (got == bytesToRead || waited >= std::chrono::milliseconds(session->readTimeoutMs))
            break;
        // Pauses only when nothing came; while data flows, the next read follows at once.
        if (read == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    *bytesReturned = got;
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_Write(FtHandle handle, std::span<const std::uint8_t> buffer,
                               std::uint32_t bytesToWrite, std::uint32_t* bytesWritten) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    if (bytesWritten == nullptr || bytesToWrite > buffer.size()) return FtStatus::InvalidParameter;
    *bytesWritten = 0;
    // An empty write ends here without touching the bridge, but only after the handle and the
    // arguments have been checked.
    if (bytesToWrite == 0) return FtStatus::Ok;
    // Hands over the whole block in one blocking call. How long it may wait is set by
    // usb_write_timeout in the context, which FT_SetTimeouts changes.
    const int written =
        ftdi_write_data(session->context.get(), buffer.data(), static_cast<int>(bytesToWrite));
    if (written < 0) return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "FT_Write"));
    *bytesWritten = static_cast<std::uint32_t>(written);
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_SetBaudRate(FtHandle handle, std::uint32_t baudRate) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    const int result = ftdi_set_baudrate(session->context.get(), static_cast<int>(baudRate));
    // libftdi uses -1 for a rate it cannot reach closely enough and other negative numbers for a
    // failed transfer, so the caller can tell a bad rate from a lost device.
    if (result == -1) return FtStatus::InvalidBaudRate;
    if (result < 0) return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "baud rate"));
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_SetDataCharacteristics(FtHandle handle, std::uint8_t wordLength,
                                                std::uint8_t stopBits, std::uint8_t parity) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // Odd, even and mark parity lie between none and space, so one upper bound covers parity. Stop
    // value 1, which libftdi reads as one and a half stop bits, is refused.
    if ((wordLength != kFtBits7 && wordLength != kFtBits8) ||
        (stopBits != kFtStopBits1 && stopBits != kFtStopBits2) || parity > kFtParitySpace)
        return FtStatus::InvalidParameter;
    // The D2XX and libftdi numberings agree: 7/8 bits, stop bits 0/1/2, parity 0..4.
    const auto bits = static_cast<ftdi_bits_type>(wordLength);
    const auto stop = static_cast<ftdi_stopbits_type>(stopBits);
    const auto kind = static_cast<ftdi_parity_type>(parity);
    if (ftdi_set_line_property(session->context.get(), bits, stop, kind) < 0)
        return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "line property"));
    // Stored only once the bridge has accepted them, so that SetBreak repeats the setting in force
    // and not a refused one.
    session->bits = bits;
    session->stopBits = stop;
    session->parity = kind;
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_SetFlowControl(FtHandle handle, std::uint16_t flowControl,
                                        std::uint8_t xon, std::uint8_t xoff) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // Exactly one mode is accepted: a mix such as 0x0300 equals none of the constants and is
    // refused. xon and xoff count only for kFtFlowXonXoff and are ignored otherwise.
    int result = 0;
    if (flowControl == kFtFlowXonXoff)
        result = ftdi_setflowctrl_xonxoff(session->context.get(), xon, xoff);
    else if (flowControl == kFtFlowNone || flowControl == kFtFlowRtsCts ||
             flowControl == kFtFlowDtrDsr)
        result = ftdi_setflowctrl(session->context.get(), flowControl);  // same bit values
    else
        return FtStatus::InvalidParameter;
    if (result < 0) return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "flow control"));
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_ResetDevice(FtHandle handle) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // These bytes arrived before the reset; left in place, the next FT_Read would deliver them as
    // if they were new.
    session->fetched.clear();
    if (ftdi_usb_reset(session->context.get()) < 0)
        return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "reset"));
    return FtStatus::Ok;
}

namespace {

// libftdi reports failure with negative numbers and their differences are dropped here. A caller
// that needs one of them, such as FT_SetLatencyTimer with -1, must test it first.
FtStatus LineResult(int result) { return result < 0 ? FtStatus::IoError : FtStatus::Ok; }

}  // namespace

// ftdi_setdtr and ftdi_setrts have the same signature, so one handle check serves the four line
// calls below. State 1 sets the line and 0 clears it.
FtStatus LibFtdiD2xx::SetLine(FtHandle handle, int (*set)(ftdi_context*, int), int state) {
    Session* session = Find(handle);
    return session == nullptr ? FtStatus::InvalidHandle
                              : LineResult(set(session->context.get(), state));
}

FtStatus LibFtdiD2xx::FT_SetDtr(FtHandle handle) { return SetLine(handle, ftdi_setdtr, 1); }

FtStatus LibFtdiD2xx::FT_ClrDtr(FtHandle handle) { return SetLine(handle, ftdi_setdtr, 0); }

FtStatus LibFtdiD2xx::FT_SetRts(FtHandle handle) { return SetLine(handle, ftdi_setrts, 1); }

FtStatus LibFtdiD2xx::FT_ClrRts(FtHandle handle) { return SetLine(handle, ftdi_setrts, 0); }

FtStatus LibFtdiD2xx::FT_GetModemStatus(FtHandle handle, std::uint32_t* modemStatus) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    if (modemStatus == nullptr) return FtStatus::InvalidParameter;
    // libftdi gives the bridge's two status bytes in the D2XX layout: modem lines low.
    unsigned short status = 0;
    if (ftdi_poll_modem_status(session->context.get(), &status) < 0)
        return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "modem status"));
    *modemStatus = status;
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_SetChars(FtHandle handle, std::uint8_t eventChar,
                                  std::uint8_t eventCharEnabled, std::uint8_t errorChar,
                                  std::uint8_t errorCharEnabled) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // Two separate requests: the error character is sent only when the event character was
    // accepted. Any non-zero enable value counts as on.
    if (ftdi_set_event_char(session->context.get(), eventChar, eventCharEnabled ? 1 : 0) < 0 ||
        ftdi_set_error_char(session->context.get(), errorChar, errorCharEnabled ? 1 : 0) < 0)
        return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "special characters"));
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_Purge(FtHandle handle, std::uint32_t mask) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // Tested before anything is dropped: 3 purges both directions, 0 and 4 are refused with the
    // data intact.
    if (mask == 0 || (mask & ~(kFtPurgeRx | kFtPurgeTx)) != 0) return FtStatus::InvalidParameter;
    if ((mask & kFtPurgeRx) != 0) {
        // To the caller the fetched bytes are part of the receive queue, so flushing libftdi alone
        // would let old data show up in the next read.
        session->fetched.clear();
        if (ftdi_tciflush(session->context.get()) < 0)
            return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "purge"));
    }
    // The transmit side comes second and is not reached when the receive flush failed.
    if ((mask & kFtPurgeTx) != 0 && ftdi_tcoflush(session->context.get()) < 0)
        return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "purge"));
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_SetTimeouts(FtHandle handle, std::uint32_t readTimeout,
                                     std::uint32_t writeTimeout) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // The two limits act in different places: the read limit in the loop of FT_Read, the write
    // limit inside libftdi during the transfer.
    session->readTimeoutMs = readTimeout;
    session->context->usb_write_timeout =
        writeTimeout == 0 ? kDefaultWriteTimeoutMs : static_cast<int>(writeTimeout);
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_GetQueueStatus(FtHandle handle, std::uint32_t* rxBytes) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    if (rxBytes == nullptr) return FtStatus::InvalidParameter;
    // Counting means taking: one read of up to a chunk is appended behind the bytes already
    // fetched, which keeps their order. With 10 waiting and 6 new ones the answer is 16, and
    // asking again counts the same 16 plus whatever came since. A failed read leaves the earlier
    // bytes in place.
    std::array<std::uint8_t, kQueueChunkBytes> chunk{};
    const int read =
        ftdi_read_data(session->context.get(), chunk.data(), static_cast<int>(chunk.size()));
    if (read < 0) return Fail(FtStatus::IoError, ErrorOf(session->context.get(), "queue status"));
    session->fetched.insert(session->fetched.end(), chunk.begin(), chunk.begin() + read);
    *rxBytes = static_cast<std::uint32_t>(session->fetched.size());
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::SetBreak(FtHandle handle, bool on) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // The break flag travels in the same request as word length, stop bits and parity, so the
    // stored setting goes along; other values here would change the line format.
    return LineResult(ftdi_set_line_property2(session->context.get(), session->bits,
                                              session->stopBits, session->parity,
                                              on ? BREAK_ON : BREAK_OFF));
}

FtStatus LibFtdiD2xx::FT_SetBreakOn(FtHandle handle) { return SetBreak(handle, true); }

FtStatus LibFtdiD2xx::FT_SetBreakOff(FtHandle handle) { return SetBreak(handle, false); }

FtStatus LibFtdiD2xx::FT_SetLatencyTimer(FtHandle handle, std::uint8_t timerMs) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // The byte type ends at 255, which libftdi still accepts, so 0 is the only value out of range.
    const int result = ftdi_set_latency_timer(session->context.get(), timerMs);
    if (result == -1) return FtStatus::InvalidParameter;  // below 1 ms
    return LineResult(result);
}

FtStatus LibFtdiD2xx::FT_SetBitMode(FtHandle handle, std::uint8_t mask, std::uint8_t mode) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // mask and mode pass through unchanged because the D2XX mode numbers are also libftdi's.
    return LineResult(ftdi_set_bitmode(session->context.get(), mask, mode));
}

FtStatus LibFtdiD2xx::FT_GetDeviceInfo(FtHandle handle, std::uint32_t* deviceType,
                                       std::uint32_t* deviceId,
                                       std::span<char, kFtSerialFieldBytes> serialNumber,
                                       std::span<char, kFtDescriptionFieldBytes> description) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    if (deviceType == nullptr || deviceId == nullptr) return FtStatus::InvalidParameter;
    *deviceType = session->deviceType;
    *deviceId = session->deviceId;
    // The texts date from the open. When they could not be read then, they are empty and the
    // fields come back filled with NUL.
    FillDeviceInfoField(serialNumber, session->serialNumber);
    FillDeviceInfoField(description, session->description);
    return FtStatus::Ok;
}

FtStatus LibFtdiD2xx::FT_EE_UASize(FtHandle handle, std::uint32_t* size) {
    // Handle and pointer are checked first, so a stale handle gets the same answer here as
    // elsewhere; size is not written.
    if (Find(handle) == nullptr) return FtStatus::InvalidHandle;
    if (size == nullptr) return FtStatus::InvalidParameter;
    return FtStatus::NotSupported;
}

FtStatus LibFtdiD2xx::FT_EE_Read(FtHandle handle, std::span<std::uint8_t> programData) {
    Session* session = Find(handle);
    if (session == nullptr) return FtStatus::InvalidHandle;
    // Reads the EEPROM into the context's own buffer, from which ftdi_get_eeprom_buf then copies,
    // so the order of the two calls matters.
    if (ftdi_read_eeprom(session->context.get()) < 0)
        return Fail(FtStatus::EepromReadFailed, ErrorOf(session->context.get(), "EEPROM"));
    std::array<std::uint8_t, kMaxEepromBytes> image{};
    if (ftdi_get_eeprom_buf(session->context.get(), image.data(), static_cast<int>(image.size())) <
        0)
        return Fail(FtStatus::EepromReadFailed, ErrorOf(session->context.get(), "EEPROM"));
    // The caller's buffer is touched only after both library calls succeeded. A buffer of 512
    // bytes receives the 256 of image and 256 zeros; one of 128 receives the first 128.
    std::ranges::fill(programData, std::uint8_t{0});
    std::copy_n(image.begin(), std::min(image.size(), programData.size()), programData.begin());
    return FtStatus::Ok;
}

}  // namespace platform
