#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/trimmer_values.h"

class TQVBdirectcontrol;
class Tinstrumentcontrol;
class Tdespatch;

namespace platform {
class IClock;
}

// The service window's command controls as one table: each row is one control of one tab with
// the command-set operation it calls, the frame lead and code that operation sends, and the
// action that checks the control's values and then calls it. The window builds its controls
// from the rows and runs a row's action when its control is used; nothing here knows widgets.

enum class ServiceTab : std::uint8_t {
    Interface,
    FilesCommands,
    Micropc,
    Pga,
    Signals,
    Ibs,
    Alarms,
    Gemmel,
    Trimmers,
};

// The tab captions, in the window's order.
std::string_view ServiceTabCaption(ServiceTab tab);

enum class ControlKind : std::uint8_t {
    Button,     // a push button; the row's edits are read when it is pressed
    Check,      // a check box: state 1 checked, 0 not
    Choice,     // a radio group: state is the chosen item's index (0 for the first)
    UpDown,     // a spin box from low to high: state is its position
    CheckList,  // check items and a button: items are the items' states
};

// An edit a row reads: its caption, the text it starts with and whether that text is characters
// sent as they stand rather than a number.
struct EditField {
    std::string caption;
    std::string text;
    bool characters = false;
};

// What the control holds when it is used.
struct ControlInput {
    int state = 0;
    std::vector<std::string> edits;  // the row's edits, in the row's order
    std::vector<bool> items;         // check-list items, in order
    int linked = 0;                  // the state of the row's linked control
};

// What a control shows after its action.
struct ControlOutput {
    std::vector<std::string> shown;  // the texts of the row's result fields, in order
    std::optional<std::vector<bool>> items;
    std::optional<std::vector<std::string>> edits;  // the row's edits rewritten
    std::optional<int> linkedState;           // the linked control is set to this without a frame
    std::optional<TrimmerReadBack> trimmers;  // a trimmer read-back for the window's fields
};

// The active channel's command objects when a control is used; all outlive the call.
struct ServiceTargets {
    TQVBdirectcontrol& direct;
    Tinstrumentcontrol& instrument;
    Tdespatch& link;
    platform::IClock& clock;
};

// Checks every value first and throws platform::ConvertError or platform::RangeError (with
// the edit's caption and what to type) before the first frame; reads show zeros after a
// failed query.
using ControlAction = std::function<ControlOutput(ServiceTargets&, const ControlInput&)>;

struct ServiceControlRow {
    ServiceTab tab = ServiceTab::Interface;
    std::string group;    // the group box it sits in; empty: the tab itself
    std::string control;  // its caption, unique within its group
    std::string button;   // the button's caption where it is not the control's
    std::string notice;   // told the user twice before the action
    ControlKind kind = ControlKind::Button;
    std::vector<std::string> items;  // the items of a choice or check list
    std::vector<EditField> edits;
    std::vector<std::string> shows;  // captions of the result fields
    int low = 0;                     // an up-down's range and start; a check box's start 0/1
    int high = 0;
    int start = 0;
    std::string linked;     // the control of the same group whose state the action also needs
    std::string operation;  // the command-set call, "TQVBdirectcontrol.SetPdac"
    char frame = 0;         // 'C' acknowledged command, 'Q' query, 'B' command without reply
    int code = 0;
    // The control moves what the cell sees (its switch, connection, range or potential), which
    // the main window shows: it is told after each use (IServiceFormWatcher).
    bool cell = false;
    ControlAction act;
};

// Every row; within a tab in the order shown.
const std::vector<ServiceControlRow>& ServiceControlTable();

// The row of a control; nullptr when there is none.
const ServiceControlRow* FindServiceControl(ServiceTab tab, std::string_view group,
                                            std::string_view control);

// The trimmer read-back: 300 ms, then the trim DACs, the low and the high trimmer values
// (queries 25, 29 and 27); zeros where a query failed.
TrimmerReadBack ReadTrimmerValues(ServiceTargets& targets);

// The DDS tuning word of a frequency in Hz with the given factor (1 for the DDS, 0.5 for the
// high-resolution DDS): round(f * factor / step), which must be below 2^32. Throws
// platform::RangeError naming the edit otherwise.
std::uint32_t DdsTuningWord(long double hz, long double factor, std::string_view field);
