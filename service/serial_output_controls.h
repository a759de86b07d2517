#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/backplane_block.h"

struct ServiceChannel;

// The controls of the service window's "Serial outputs" tab, one row per control: the row
// turns what the control shows into the calls on the active channel's command sets. Every
// typed value is converted and checked before the first frame, so a value that does not fit
// sends nothing (platform::ConvertError or platform::RangeError naming the edit). Replies are
// not checked; a module that did not answer reads as 255.

// What a control hands its row when it is used.
struct SerialControlInput {
    std::int32_t state = 0;   // the control's own state: a box 1 or 0, a list's item index
    std::int32_t board = 0;   // the group's "sequencenr" (0..7)
    bool via = false;         // "via D37" / "via DB37" checked; the "command" group: port index
    bool box = false;         // the caption-less box beside a load list, or "TYPE II"
    std::int32_t second = 0;  // the second list of a pair (the ICAL capacitors)
    std::vector<std::string> texts;  // the edits the row reads, in the order its comment gives
};

struct ControlRow {
    std::string_view group;
    std::string_view control;
    // Sends the control's frames; returns what the group's label or edit shows, empty when
    // nothing.
    std::string (*act)(ServiceChannel& channel, const SerialControlInput& input);
};

// Every row of the tab, in the order of its groups.
std::span<const ControlRow> SerialOutputControls();
// The row of a control; throws std::out_of_range for a control the tab does not have.
const ControlRow& SerialOutputControl(std::string_view group, std::string_view control);

// The "via port" items of the "command" group, by index.
inline constexpr std::string_view kCommandPorts[] = {"cellcon", "peripheral", "backplane"};

// The "Backplane EEPROM" group's "Read": the block as the instrument holds it (zeros when it
// did not answer).
BackplaneIdentity ReadBackplaneIdentity(ServiceChannel& channel);
// Its "Write": the block of the fields dated today (a day count), sent whole. Throws as
// EncodeBackplaneBlock before anything is sent. Returns the block's CRC.
std::uint16_t WriteBackplaneIdentity(ServiceChannel& channel, const BackplaneFields& fields,
                                     double today);
