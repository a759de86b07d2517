#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "service/service_controls.h"

// The builders the parts of the service control table share. Internal to service_controls*.
namespace service_rows {

using Rows = std::vector<ServiceControlRow>;
using DirectFlagCall = bool (TQVBdirectcontrol::*)(bool);
using DirectIndexCall = bool (TQVBdirectcontrol::*)(std::uint8_t);
using DirectPlainCall = bool (TQVBdirectcontrol::*)();
using BoardFlagCall = void (Tinstrumentcontrol::*)(bool);
using BoardIndexCall = void (Tinstrumentcontrol::*)(std::uint8_t);
using BoardPlainCall = void (Tinstrumentcontrol::*)();

inline bool Flag(const ControlInput& in) { return in.state != 0; }
// A choice's index; the window sends a choice only once an item is chosen.
inline std::uint8_t Index(const ControlInput& in) { return static_cast<std::uint8_t>(in.state); }

// An output that shows texts in the row's result fields.
inline ControlOutput Shown(std::vector<std::string> texts) {
    ControlOutput out;
    out.shown = std::move(texts);
    return out;
}

// The number typed into an edit; platform::ConvertError naming the edit when it is none.
long double Number(const std::string& text, std::string_view field);
// Edit i of the input (empty when the window passed fewer).
const std::string& EditText(const ControlInput& in, std::size_t i);

ServiceControlRow Row(ServiceTab tab, std::string group, std::string control, ControlKind kind,
                      std::string operation, char frame, int code, ControlAction act);
ServiceControlRow DirectFlag(ServiceTab tab, std::string group, std::string control,
                             std::string name, int code, DirectFlagCall call, bool inverse = false);
ServiceControlRow DirectChoice(ServiceTab tab, std::string group, std::string control,
                               std::vector<std::string> items, std::string name, int code,
                               DirectIndexCall call);
ServiceControlRow DirectButton(ServiceTab tab, std::string group, std::string control,
                               std::string name, int code, DirectPlainCall call);
ServiceControlRow BoardFlag(ServiceTab tab, std::string group, std::string control,
                            std::string name, int code, BoardFlagCall call);
ServiceControlRow BoardChoice(ServiceTab tab, std::string group, std::string control,
                              std::vector<std::string> items, std::string name, int code,
                              BoardIndexCall call);
ServiceControlRow BoardButton(ServiceTab tab, std::string group, std::string control,
                              std::string name, int code, BoardPlainCall call);
// A control of the window that only holds a state another row reads.
ServiceControlRow Holder(ServiceTab tab, std::string group, std::string control, ControlKind kind);

// An instrument routine started with command 1, a wait of waitMs and the trimmer read-back.
ServiceControlRow TrimmerRoutine(ServiceTab tab, std::string group, std::string control,
                                 std::uint16_t routine, std::uint16_t argument,
                                 std::uint32_t waitMs);

void AddFrameTabRows(Rows& rows);
void AddFrontEndRows(Rows& rows);
void AddSignalsRows(Rows& rows);
void AddMultiChannelRows(Rows& rows);

}  // namespace service_rows
