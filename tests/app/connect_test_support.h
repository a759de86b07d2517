/*
 * Stands in for the main window and the remote-control slot while connect code runs against them.
 * A test presets the public fields, runs the code, then reads the fields for the end state and the
 * log for the order of the steps. The connect window's panel is a separate object, yet it writes
 * into the same log, so its texts and its closing line up with the button, caption and device
 * calls around them. The slot double keeps a list of its own, so its order relative to the
 * window's calls is not recorded.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/connect_control.h"
#include "app/slot_status.h"

namespace connect_test {

// The main window as the connect rules see it: the controls' states, and one log line per
// call that changes something, in call order ("step <text>" for the connect window's panel).
class RecordingConnectWindow : public IConnectWindow {
public:
    std::string deviceText = "A04001";
    bool deviceEnabled = true;
    std::vector<SlotListEntry> deviceItems;
    bool buttonDown = true;
    std::string caption = kConnectCaption;
    std::string title = kProgramTitle;
    bool peripheralVisible = true;
    std::vector<std::string> cellItems;
    bool tabsVisible = false;
    std::vector<std::string> log;

    std::string DeviceBoxText() override { return deviceText; }
    void SetDeviceBoxText(std::string_view text) override {
        // Stored first because the log line is joined from the string member; a string_view can't
        // simply be added to a string literal.
        deviceText = text;
        Log("device text " + deviceText);
    }
    void SetDeviceBoxEnabled(bool enabled) override {
        deviceEnabled = enabled;
        Log(enabled ? "device enabled" : "device disabled");
    }
    void SetDeviceBoxItems(const std::vector<SlotListEntry>& names) override {
        deviceItems = names;
        Log("device items " + std::to_string(names.size()));
    }
    bool ConnectButtonDown() override { return buttonDown; }
    void SetConnectButtonDown(bool down) override {
        buttonDown = down;
        Log(down ? "button down" : "button up");
    }
    void SetConnectCaption(std::string_view text) override {
        caption = text;
        Log("caption " + caption);
    }
    void SetApplicationTitle(std::string_view text) override {
        title = text;
        Log("title " + title);
    }
    // Changes the field without a log line, as SetCellConnectionItems does, so a test has to check
    // the field; With and IndexOf find nothing for it.
    void SetPeripheralPortVisible(bool visible) override { peripheralVisible = visible; }
    void RefillTechniqueTree() override { Log("technique tree"); }
    std::vector<std::string> CellConnectionItems() override { return cellItems; }
    void SetCellConnectionItems(const std::vector<std::string>& items) override {
        cellItems = items;
    }
    void EnableDirectPage() override { Log("direct page enabled"); }
    void TakeDirectSample() override { Log("sample"); }
    void ApplyInstrumentCapabilities() override { Log("capabilities"); }
    void ApplyCellMode() override { Log("cell mode"); }
    void ShowDisconnected() override { Log("disconnected shown"); }
    void EnablePollTimer() override { Log("poll timer"); }
    bool ChannelTabsVisible() override { return tabsVisible; }
    void RepaintChannelTabs() override { Log("tabs repainted"); }
    void AppActivate() override { Log("activate"); }
    // The caller owns the panel, which refers back to this window; the window must therefore
    // outlive it, since the panel's destructor still logs.
    std::unique_ptr<IConnectProgress> OpenConnectWindow() override {
        Log("connect window shown");
        return std::make_unique<Progress>(*this);
    }

    // The log lines that start with prefix.
    std::vector<std::string> With(std::string_view prefix) const {
        // Returns copies in call order. The prefix "device " finds the text, enabled and items
        // lines together; "step " finds the panel's texts alone.
        std::vector<std::string> found;
        for (const std::string& line : log)
            if (line.starts_with(prefix)) found.push_back(line);
        return found;
    }
    // Position of the first line equal to text; log.size() when there is none.
    std::size_t IndexOf(std::string_view text) const {
        // With the log {"button up", "activate"}, "activate" gives 1 and an absent text gives 2.
        // An absent line therefore sorts after the lines found, so an order check should also make
        // sure that the later line exists.
        std::size_t i = 0;
        while (i < log.size() && log[i] != text) ++i;
        return i;
    }

private:
    class Progress : public IConnectProgress {
    public:
        explicit Progress(RecordingConnectWindow& window) : window_(window) {}
        // Logs on destruction, which makes the moment the caller lets go of the panel visible in
        // the log.
        ~Progress() override { window_.Log("connect window closed"); }
        void SetStepText(std::string_view text) override {
            window_.Log("step " + std::string(text));
        }

    private:
        RecordingConnectWindow& window_;
    };

    void Log(std::string line) { log.push_back(std::move(line)); }
};

// The remote-control slot: every write in order ("name A04001", "status 1").
class RecordingSlotStatus : public ISlotStatus {
public:
    std::vector<std::string> writes;
    void SetName(std::string_view serial) override {
        writes.push_back("name " + std::string(serial));
    }
    void SetStatus(std::uint16_t status) override {
        writes.push_back("status " + std::to_string(status));
    }
};

}  // namespace connect_test
