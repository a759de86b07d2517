/*
 * Manages one channel's connection: it lists FTDI and HID devices, opens the selected one and
 * passes bytes and line changes to the transport that fits it. Listing fills the slot list with
 * entries whose object encodes transport and device index; opening decodes that number, swaps the
 * transport if needed, and applies the line settings. EnumerateDevices must therefore run before a
 * device can be opened. Settings travel through the shared UsbPorts() record, written just before
 * the transport call that reads them. Losing the modem status counts as losing the device and
 * closes the port.
 */
#include "instrument/usb_com1.h"

#include <algorithm>
#include <utility>

#include "instrument/envoptionfile.h"
#include "instrument/usb_atmel.h"
#include "instrument/usb_drv1.h"
#include "platform/ascii_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"

using platform::FtStatus;

namespace {

constexpr int kDroppedNEntries = 3;
constexpr std::size_t kSerialPrefixChars = 2;
constexpr std::size_t kEntryTextChars = 8;
constexpr std::size_t kChannelSerialChars = 8;
constexpr std::int32_t kDeviceIndexMask = 0xFF;
constexpr std::int32_t kHidBit = 0x100;
constexpr char kNoSerial[] = "-";

// The line settings are applied whatever each call answers: a bridge that refuses one of them
// still carries the link, and the link check finds a bridge that is gone.
void Ignore(FtStatus) {}

// Characters 3 to 10 of a serial; shorter serials give what is there.
std::string EntryText(const std::string& serial) {
    // The size test is needed because substr throws when its start lies beyond the end, as it
    // would for a one-character serial.
    return serial.size() > kSerialPrefixChars ? serial.substr(kSerialPrefixChars, kEntryTextChars)
                                              : std::string();
}

bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return platform::LowerAscii(x) < platform::LowerAscii(y);
    });
}

}  // namespace

const std::string& Tkxs_slotlist::Slot(int k) const {
    if (k < 1 || k > kSlotCount) throw platform::RangeError();
    return slots_[static_cast<std::size_t>(k - 1)];
}

void Tkxs_slotlist::SetSlot(int k, std::string serial) {
    if (k < 1 || k > kSlotCount) throw platform::RangeError();
    slots_[static_cast<std::size_t>(k - 1)] = std::move(serial);
}

void Tkxs_slotlist::ClearSlots() { slots_.fill(std::string()); }

void Tkxs_slotlist::BuildNames(std::vector<SlotListEntry>& names) const {
    names.clear();
    std::vector<SlotListEntry> named;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::string name = entries_[i].text;
        const auto slot = std::find(slots_.begin(), slots_.end(), entries_[i].text);
        if (slot != slots_.end()) {
            const auto k = slot - slots_.begin() + 1;
            // One blank before one-digit slots only, so that "Chan 9" sorts before "Chan10".
            name = (k < 10 ? "Chan " : "Chan") + platform::IntToStr(k);
        }
        // The object here is the position in entries_, not the device number; it is the kind of
        // index OpenDevice takes, and it survives the sort below.
        named.push_back(SlotListEntry{std::move(name), static_cast<std::int32_t>(i)});
    }
    // Names that differ only in case compare as equal, and the stable sort then keeps them in
    // listing order.
    std::stable_sort(named.begin(), named.end(),
                     [](const SlotListEntry& a, const SlotListEntry& b) {
                         return LessIgnoringCase(a.text, b.text);
                     });
    names = std::move(named);
}

void Tkxs_slotlist::SlotNameOf(std::string& name) const {
    const auto slot = std::find(slots_.begin(), slots_.end(), name);
    // The blank is written for two-digit slots as well: slot 12 gives "Chan 12" here, but "Chan12"
    // in BuildNames.
    if (slot != slots_.end()) name = "Chan " + platform::IntToStr(slot - slots_.begin() + 1);
}

Tkxs_usbport::Tkxs_usbport(std::int32_t channelIndex, TEnvoptionfile& record,
                           PortLibraries libraries)
    : transport_(std::make_unique<TUSBdrv>(libraries.d2xx)),
      channelIndex_(channelIndex),
      record_(record),
      libraries_(libraries) {
    UsbPorts().errorReport = false;
    slotList_.ClearSlots();
}

Tkxs_usbport::~Tkxs_usbport() {
    // Both handlers are dropped first, so the close below still activates the abort line and
    // releases the device but calls nobody.
    OnOpen = nullptr;
    OnClose = nullptr;
    SetOpen(false);
}

void Tkxs_usbport::EnumerateDevices(std::vector<SlotListEntry>& names) {
    UsbPortSettings& settings = UsbPorts();
    settings.errorReport = false;
    std::vector<SlotListEntry>& entries = slotList_.Entries();
    entries.clear();
    Ignore(GetFTDeviceCount(libraries_.d2xx));
    // The count stays as the library left it; indices it no longer knows read as "-".
    for (std::uint32_t index = 0; index < settings.ftdiListing.deviceCount; ++index) {
        // "-" marks a serial not yet read; an entry is added only if the call below has replaced
        // it.
        settings.ftdiListing.lastSerialNumber = kNoSerial;
        Ignore(GetFTDeviceSerialNo(libraries_.d2xx, index));
        const std::string& serial = settings.ftdiListing.lastSerialNumber;
        if (serial != kNoSerial)
            entries.push_back(SlotListEntry{EntryText(serial), static_cast<std::int32_t>(index)});
    }
    if (libraries_.kxhid != nullptr) {
        Ignore(GetatmelDeviceCount(*libraries_.kxhid));
        for (std::uint32_t index = 0; index < settings.hidListing.deviceCount; ++index) {
            settings.hidListing.lastSerialNumber = kNoSerial;
            Ignore(GetatmelDeviceSerialNo(*libraries_.kxhid, index));
            const std::string& serial = settings.hidListing.lastSerialNumber;
            if (serial != kNoSerial)
                entries.push_back(SlotListEntry{EntryText(serial),
                                                kHidObjectBase + static_cast<std::int32_t>(index)});
        }
    }
    // Serials starting "N" after the prefix belong to other bridges on the bus; up to three of
    // them are left out, counted from the end.
    for (int pass = 0; pass < kDroppedNEntries; ++pass) {
        const auto last = std::find_if(
            entries.rbegin(), entries.rend(),
            [](const SlotListEntry& e) { return !e.text.empty() && e.text.front() == 'N'; });
        // A reverse iterator's base() is one element further on, so stepping once more before
        // base() yields the found entry itself. With N1, A2, N3, N4, N5 the three passes remove
        // N5, N4 and N3, and N1 stays. The object numbers of the remaining entries are untouched,
        // so they still name the right devices.
        if (last != entries.rend()) entries.erase(std::next(last).base());
    }
    slotList_.BuildNames(names);
}

void Tkxs_usbport::SetOpen(bool open) {
    // This also ends the nested SetOpen(false) that SetTransportKind makes during an open, since
    // open_ is still false then.
    if (open == open_) return;
    if (open) {
        open_ = OpenDevice(selectedEntry_);
        if (!open_) return;
        std::uint32_t deviceType = 0;
        std::uint32_t deviceId = 0;
        std::string serial;
        std::string description;
        // A bridge that cannot describe itself leaves the record's identity as it was rather
        // than giving it an empty serial.
        if (transport_->GetDeviceInfo(0, deviceType, deviceId, serial, description) ==
            FtStatus::Ok) {
            record_.SetIdentity(serial);
            // The vendor is the upper half of the id and the product the lower: 0x04036001 gives
            // 0x0403 and 0x6001. An HID id of 1 gives vendor 0 and product 1.
            vendorId_ = static_cast<std::uint16_t>(deviceId >> 16);
            productId_ = static_cast<std::uint16_t>(deviceId & 0xFFFF);
        }
        // open_ is already true here, which SetAbortLine requires. Releasing the line and emptying
        // both queues come before OnOpen, so the handler starts without leftover bytes.
        SetAbortLine(false);
        Purge();
        if (OnOpen) OnOpen(*this);
    } else {
        // The abort line must be set while open_ is still true and the device still held; OnClose
        // likewise runs before the transport is closed.
        SetAbortLine(true);
        if (OnClose) OnClose(*this);
        Ignore(transport_->Close());
        open_ = false;
    }
}

void Tkxs_usbport::GetChannelName(std::string& name) const {
    std::string serial = record_.GetSerialNumber();
    // Only a full eight-character serial loses its prefix, leaving the six characters that are
    // compared with the slots; other lengths are used as they stand.
    if (serial.size() == kChannelSerialChars) serial = serial.substr(kSerialPrefixChars, 6);
    slotList_.SlotNameOf(serial);
    name = serial;
}

bool Tkxs_usbport::ReadByte(std::uint8_t& byte) {
    if (transport_->ReadBuffer(1) != 1) return false;
    byte = transport_->ReadBufferData()[0];
    return true;
}

bool Tkxs_usbport::ReadBlock(std::uint32_t count, std::span<std::uint8_t> buffer) {
    // False does not mean an untouched buffer: a short read may already have stored some bytes.
    return transport_->Read(count, buffer, static_cast<std::uint32_t>(buffer.size())) == count;
}

bool Tkxs_usbport::WriteByte(std::uint8_t byte) {
    transport_->WriteBufferData()[0] = byte;
    return transport_->WriteBuffer(1) == 1;
}

bool Tkxs_usbport::WriteBlock(std::uint32_t count, std::span<const std::uint8_t> buffer) {
    return transport_->Write(count, buffer, static_cast<std::uint32_t>(buffer.size())) == count;
}

bool Tkxs_usbport::DataAvailable() { return BytesAvailable() > 0; }

std::uint32_t Tkxs_usbport::BytesAvailable() { return transport_->BytesAvailable(); }

void Tkxs_usbport::SetAbortLine(bool active) {
    if (!open_) return;
    Ignore(active ? transport_->ClrDtr() : transport_->SetDtr());
    // The flag records the requested state, even if the transport refused the change.
    abortLineInactive_ = !active;
}

void Tkxs_usbport::GetModemLines(bool& cts, bool& dsr) { Ignore(transport_->GetCtsDsr(cts, dsr)); }

bool Tkxs_usbport::IsDsrLow() {
    bool cts = false;
    // False is the starting value, so a transport that stores nothing makes the line count as low.
    bool dsr = false;
    GetModemLines(cts, dsr);
    return !dsr;
}

void Tkxs_usbport::SetFlowControl(bool on) {
    UsbPorts().flowControl = on ? platform::kFtFlowRtsCts : platform::kFtFlowNone;
    Ignore(transport_->SetFlowControl());
}

void Tkxs_usbport::SetBaudIndex(std::uint8_t index) {
    if (index == baudIndex_) return;
    // The shared rate must be updated before SetBaudRate, which reads it from there.
    if (index < kBaudTable.size()) UsbPorts().baudRate = kBaudTable[index];
    Ignore(transport_->SetBaudRate());
    baudIndex_ = index;
}

void Tkxs_usbport::Purge() {
    Ignore(transport_->PurgeTx());
    Ignore(transport_->PurgeRx());
}

void Tkxs_usbport::SetCbusPins(bool high) { Ignore(transport_->SetCbusLines(high)); }

std::uint32_t Tkxs_usbport::GetDriverVersion() {
    std::uint32_t version = 0;
    // Zero is also the normal answer of the HID transport, so it does not prove an error.
    return transport_->GetDriverVersion(version) == FtStatus::Ok ? version : 0;
}

bool Tkxs_usbport::CheckLink() {
    if (!open_) return true;
    // Reading the modem status serves as the probe. A lost link yields false once; the port is
    // closed by then, so later calls return true.
    if (transport_->GetModemStatus() == FtStatus::Ok) return true;
    SetOpen(false);
    return false;
}

void Tkxs_usbport::PollReconnect() {
    if (open_ && transport_->GetModemStatus() != FtStatus::Ok) SetOpen(false);
    if (open_) return;
    // The count is trusted only after a successful query, because a failed one may leave an old
    // number. The device list is not rebuilt here: SetOpen uses the selected position in the
    // existing entries.
    if (GetFTDeviceCount(libraries_.d2xx) == FtStatus::Ok && UsbPorts().ftdiListing.deviceCount > 0)
        SetOpen(true);
}

void Tkxs_usbport::SetTransportKind(std::int32_t kind) {
    if (kind == transportKind_) return;
    // Closing comes before the replacement so that the old transport releases its own device.
    SetOpen(false);
    if (kind == kTransportFtdi) {
        transport_ = std::make_unique<TUSBdrv>(libraries_.d2xx);
    } else {
        // Without the HID library the port stays closed and the old kind is kept, which is how
        // OpenDevice notices the refusal.
        if (libraries_.kxhid == nullptr) return;
        transport_ = std::make_unique<TUSBatmel>(*libraries_.kxhid);
    }
    transportKind_ = kind;
}

bool Tkxs_usbport::OpenDevice(std::int32_t entry) {
    UsbPortSettings& settings = UsbPorts();
    settings.errorReport = false;
    if (!open_) Ignore(transport_->Close());
    const std::vector<SlotListEntry>& entries = slotList_.Entries();
    if (entry < 0 || static_cast<std::size_t>(entry) >= entries.size()) return false;
    // Bit 8 selects the transport and the low byte is the index: 258 (0x102) is HID device 2,
    // while 5 is FTDI device 5.
    const std::int32_t object = entries[static_cast<std::size_t>(entry)].object;
    const std::int32_t kind = (object & kHidBit) != 0 ? kTransportHid : kTransportFtdi;
    SetTransportKind(kind);
    if (transportKind_ != kind) return false;
    const auto deviceIndex = static_cast<std::uint32_t>(object & kDeviceIndexMask);
    if (transport_->OpenByIndex(deviceIndex) != FtStatus::Ok) return false;
    Ignore(transport_->ResetDevice());
    Ignore(transport_->SetTimeouts(kLinkTimeoutMs, kLinkTimeoutMs));
    // The rate is set directly because SetBaudIndex skips an unchanged index: on a reopen with
    // index 2 still stored, the device would not be sent its 115200.
    settings.baudRate = kBaudTable[kOpenBaudIndex];
    baudIndex_ = kOpenBaudIndex;
    Ignore(transport_->SetBaudRate());
    // With the start bit, eight data bits and two stop bits make 11 bits a byte, so 115200 carries
    // at most about 10,470 bytes a second.
    settings.wordLength = platform::kFtBits8;
    settings.stopBits = platform::kFtStopBits2;
    settings.parity = platform::kFtParityNone;
    Ignore(transport_->SetDataCharacteristics());
    Ignore(transport_->SetRts());
    settings.flowControl = platform::kFtFlowRtsCts;
    Ignore(transport_->SetFlowControl());
    return true;
}
