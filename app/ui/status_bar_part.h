#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/gui_form_status_bar.h"

class QLabel;
class QStatusBar;

namespace platform {
class IMessageSink;
}

// The main window's status bar: its six panels, what the instrument link reports to it and
// the lasting notes of the start (why the window runs without remote control or HID
// instruments). Made by the main window over its bar; the labels belong to the bar, the bar
// and the message sink outlive the part. GUI thread only.
class StatusBarPart {
public:
    StatusBarPart(QStatusBar& bar, platform::IMessageSink& messages);

    // Panel 0..5.
    QLabel* Panel(int panel) const { return panels_.Panel(panel); }
    // Panels outside 0..5 are ignored.
    void SetPanelText(std::int32_t panel, const std::string& text);
    // What the data managers and the direct page write their texts to.
    StatusBarPanels& Panels() { return panels_; }
    // What the channels' links report to; the service window joins it once it exists.
    LinkReports& Reports() { return reports_; }

    // A lasting note at the bar's end, one line per note, kept in the order they came.
    void AddStartNote(const std::string& note);
    const std::vector<std::string>& StartNotes() const { return startNotes_; }

private:
    QStatusBar& bar_;
    StatusBarPanels panels_;
    LinkReports reports_;
    std::vector<std::string> startNotes_;
    QLabel* notesLabel_ = nullptr;  // owned by the bar; made with the first note
};
