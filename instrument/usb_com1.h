#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "instrument/usb_port.h"

class TEnvoptionfile;
struct KxhidBinding;

namespace platform {
class ID2xx;
}

// One line of the device list or of the names built from it: a text and its object.
struct SlotListEntry {
    std::string text;
    std::int32_t object = 0;

    bool operator==(const SlotListEntry&) const = default;
};

// The attached devices and the 32 slot serials of the channel assignment. An entry's text is
// the device's serial without its first two characters (e.g. "A04001"); its object is the
// device number: the FTDI listing index, or 256 + the HID listing index (bit 8 tells the
// transport). Entries are 0-based like any list of the program's string lists; slots are
// 1-based, slot 1 to slot 32. Owned by its port manager. GUI thread only.
class Tkxs_slotlist {
public:
    static constexpr int kSlotCount = 32;

    std::vector<SlotListEntry>& Entries() { return entries_; }
    const std::vector<SlotListEntry>& Entries() const { return entries_; }

    // Slot k, 1..32; throws platform::RangeError outside.
    const std::string& Slot(int k) const;
    void SetSlot(int k, std::string serial);
    void ClearSlots();

    // names := the entries under their slot names ("Chan 3", "Chan12") or their own text,
    // sorted without regard to case; each name's object is its entry's position.
    void BuildNames(std::vector<SlotListEntry>& names) const;
    // When name equals a slot's serial (first match), name := "Chan " + the slot number.
    void SlotNameOf(std::string& name) const;

private:
    std::vector<SlotListEntry> entries_;
    std::array<std::string, kSlotCount> slots_;
};

// The libraries the ports talk through; they outlive every port manager.
struct PortLibraries {
    platform::ID2xx& d2xx;
    // The HID transport library (usb_atmel.h: LinkedKxhid); without one the HID part of the
    // device list stays empty and an HID entry cannot be opened.
    const KxhidBinding* kxhid = nullptr;
};

// The port manager of one channel: lists the attached instruments, opens the chosen one with
// the link's line settings and offers the byte-level operations the despatcher needs. Owns its
// transport (the port object) and its slot list. Transport errors never show a box: the report
// is switched off by construction, by every open and by every listing. GUI thread only.
class Tkxs_usbport {
public:
    static constexpr std::int32_t kTransportFtdi = 0;
    static constexpr std::int32_t kTransportHid = 1;
    static constexpr std::int32_t kHidObjectBase = 256;
    // Rates in bits per second; indices 3 to 6 are the instrument's non-standard rates.
    static constexpr std::array<std::uint32_t, 7> kBaudTable = {9600,   57600,  115200, 111607,
                                                                260417, 390625, 781250};
    static constexpr std::uint8_t kOpenBaudIndex = 2;
    static constexpr std::uint32_t kLinkTimeoutMs = 20;

    // record is the channel's instrument record: it takes the identity of each opened device
    // and gives the channel name. Both record and libraries outlive the port.
    Tkxs_usbport(std::int32_t channelIndex, TEnvoptionfile& record, PortLibraries libraries);
    // Closes the port without raising the events.
    virtual ~Tkxs_usbport();
    Tkxs_usbport(const Tkxs_usbport&) = delete;
    Tkxs_usbport& operator=(const Tkxs_usbport&) = delete;

    // Rebuilds the device list (FTDI devices, then HID devices; serials without two leading
    // characters; at most three entries starting with "N" dropped) and fills names.
    void EnumerateDevices(std::vector<SlotListEntry>& names);
    // Opens the selected entry or closes; nothing when the state already matches.
    void SetOpen(bool open);
    bool IsOpen() const { return open_; }
    // "Chan k" for a record serial held by slot k, else the serial text.
    void GetChannelName(std::string& name) const;

    // Each true only when the whole count moved; a short read leaves byte unchanged.
    bool ReadByte(std::uint8_t& byte);
    bool ReadBlock(std::uint32_t count, std::span<std::uint8_t> buffer);
    virtual bool WriteByte(std::uint8_t byte);
    bool WriteBlock(std::uint32_t count, std::span<const std::uint8_t> buffer);
    bool DataAvailable();
    std::uint32_t BytesAvailable();

    // The instrument's abort input is DTR: active clears it. Only while open.
    void SetAbortLine(bool active);
    bool AbortLineInactive() const { return abortLineInactive_; }
    void GetModemLines(bool& cts, bool& dsr);
    bool IsDsrLow();
    // RTS/CTS when on; off is the console mode of the instrument's boot shell.
    void SetFlowControl(bool on);
    // Applies kBaudTable[index] when the index differs from the current one (an index above 6
    // keeps the rate but is stored).
    void SetBaudIndex(std::uint8_t index);
    std::uint8_t BaudIndex() const { return baudIndex_; }
    void Purge();
    void SetCbusPins(bool high);
    // 0 when the transport reports an error.
    std::uint32_t GetDriverVersion();

    // True when closed or the modem status can be read; otherwise closes the port.
    bool CheckLink();
    // Closes a port whose modem status cannot be read, then opens a closed port with the
    // selected entry when at least one FTDI device is attached.
    void PollReconnect();

    // Steps of SetOpen. SetTransportKind closes the port and replaces the transport when the
    // kind changes; OpenDevice opens the entry at position entry (0-based) and applies the
    // line settings, returning whether it opened.
    void SetTransportKind(std::int32_t kind);
    bool OpenDevice(std::int32_t entry);

    std::int32_t SelectedEntry() const { return selectedEntry_; }
    void SetSelectedEntry(std::int32_t entry) { selectedEntry_ = entry; }
    std::int32_t TransportKind() const { return transportKind_; }
    std::uint16_t ProductId() const { return productId_; }
    std::uint16_t VendorId() const { return vendorId_; }
    std::int32_t ChannelIndex() const { return channelIndex_; }
    Tkxs_slotlist& SlotList() { return slotList_; }
    const Tkxs_slotlist& SlotList() const { return slotList_; }
    IUsbPort& Transport() { return *transport_; }

    // Raised after a successful open and before a close. The owner clears them before it dies.
    std::function<void(Tkxs_usbport& sender)> OnOpen;
    std::function<void(Tkxs_usbport& sender)> OnClose;

private:
    bool abortLineInactive_ = false;
    bool open_ = false;
    std::unique_ptr<IUsbPort> transport_;
    std::uint8_t baudIndex_ = 0;
    std::int32_t selectedEntry_ = 0;
    std::int32_t transportKind_ = kTransportFtdi;
    std::uint16_t productId_ = 0;
    std::uint16_t vendorId_ = 0;
    std::int32_t channelIndex_;
    Tkxs_slotlist slotList_;
    TEnvoptionfile& record_;  // not owned
    PortLibraries libraries_;
};
