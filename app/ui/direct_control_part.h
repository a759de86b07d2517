#pragma once

#include <memory>

#include "app/direct_page.h"

class DirectPageWidget;
class StatusBarPanels;
class QWidget;
class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// The main window's "Direct" sheet: the direct page's rules, the active channel's parts they
// drive and the widgets that show them. Made by the main window, which shows the sheet as a
// tab and binds the active channel on every switch; the clock and the message sink outlive
// it. GUI thread only.
class DirectControlPart {
public:
    // The sheet is made as a child of pages.
    DirectControlPart(platform::IClock& clock, platform::IMessageSink& messages, QWidget& pages);
    ~DirectControlPart();

    DirectPage& Page() { return page_; }
    QWidget* Sheet() const { return sheet_; }
    DirectPageWidget* Widget() const { return widget_; }
    // The widgets show the page's controls and readout again.
    void Refresh();

    // The page drives channel's parts, shows its data manager's measurement status and writes
    // its readings to statusPanels, which outlives the binding.
    void BindChannel(Ttorvane0& channel, StatusBarPanels& statusPanels);
    // Channel's data manager stops telling the page its status (another channel becomes the
    // active one).
    void ReleaseChannel(Ttorvane0& channel);
    // The page lets go of the active channel's parts; before the channels go.
    void UnbindChannel();
    // The page adapts to the bound channel's instrument and to the access level stored with
    // active's method; none: the instrument only.
    void ApplyInstrumentCapabilities(Ttorvane0* active);
    // What a new window shows before any settings came back: high stability, the 1 kHz filter.
    void SelectStartSettings();

private:
    DirectPage page_;
    // The parts of the bound channel the page drives; none while no channel is bound.
    std::unique_ptr<DirectChannel> channel_;
    QWidget* sheet_ = nullptr;            // owned by the pages through Qt's parent chain
    DirectPageWidget* widget_ = nullptr;  // owned by the sheet
};
