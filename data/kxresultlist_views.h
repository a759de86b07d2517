#pragma once

#include <cstdint>
#include <string>

class TD_QRobject;

// What a channel's result list needs of the windows and the channel above it. The main window
// and the channel implement these; a list skips every call while the pointer is unset. GUI
// thread only.

// A scan list with check marks (the main window's and the channel view's). Items are 0-based.
class IScanListView {
public:
    virtual ~IScanListView() = default;
    virtual void ClearItems() = 0;
    virtual void AddItem(const std::string& text, bool checked) = 0;
    virtual std::int32_t ItemCount() const = 0;
    virtual bool IsChecked(std::int32_t item) const = 0;
    virtual void SelectItem(std::int32_t item) = 0;
};

// The main window's hooks for saved files and the scan panel.
class IResultListHost {
public:
    virtual ~IResultListHost() = default;
    // A copy of record goes to the top of the file history.
    virtual void AddToHistory(TD_QRobject& record) = 0;
    // The scan panel shows the active channel's current result again.
    virtual void ShowScanInfo() = 0;
};

// The facts of the list's channel that a new scan records.
class IChannelFacts {
public:
    virtual ~IChannelFacts() = default;
    virtual std::string SerialNumber() const = 0;
    virtual std::uint16_t SoftwareVersion() const = 0;
    virtual std::uint16_t FirmwareVersion() const = 0;
    virtual std::uint16_t HardwareConfig() const = 0;
    // Model name with its edition and option suffixes.
    virtual std::string Designation() const = 0;
};
