/*
 * Builds the table of service controls and holds the helpers its actions share. The builders in
 * service_rows wrap a member-function pointer of a command set in a closure and store it with the
 * captions, frame lead and code; the Add functions collect such rows into one table, made on first
 * use. A caller looks a row up with FindServiceControl and runs its act with the current
 * ServiceTargets, so rows hold no channel of their own and stay valid when the active channel
 * changes.
 */
#include "service/service_controls.h"

#include <cmath>

#include "instrument/comdespatcher.h"
#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/rounding.h"
#include "service/service_control_rows.h"
#include "service/settings_block.h"

namespace service_rows {

// Accepts whatever TryStrToFloat accepts and adds no range check; limits are left to the code that
// uses the number, as in DdsTuningWord.
long double Number(const std::string& text, std::string_view field) {
    long double value = 0;
    if (!platform::TryStrToFloat(text, value))
        throw platform::ConvertError(
            std::string("\"").append(field).append("\": '").append(text).append(
                "' is not a valid number (type a number)"));
    return value;
}

// The fallback is static because a reference is returned; otherwise the reference points into the
// input and lasts only as long as that does.
const std::string& EditText(const ControlInput& in, std::size_t i) {
    static const std::string kEmpty;
    return i < in.edits.size() ? in.edits[i] : kEmpty;
}

// Fills only the fields common to all kinds. Items, edits, result captions, the up-down range, the
// linked control and the cell flag keep their defaults, and a caller that needs them sets them on
// the returned row.
ServiceControlRow Row(ServiceTab tab, std::string group, std::string control, ControlKind kind,
                      std::string operation, char frame, int code, ControlAction act) {
    ServiceControlRow row;
    row.tab = tab;
    row.group = std::move(group);
    row.control = std::move(control);
    row.kind = kind;
    row.operation = std::move(operation);
    row.frame = frame;
    row.code = code;
    row.act = std::move(act);
    return row;
}

// Comparing the box with inverse flips it when inverse is true: a checked box then calls with
// false and an unchecked one with true. When inverse is false the state passes unchanged.
ServiceControlRow DirectFlag(ServiceTab tab, std::string group, std::string control,
                             std::string name, int code, DirectFlagCall call, bool inverse) {
    return Row(tab, std::move(group), std::move(control), ControlKind::Check,
               "TQVBdirectcontrol." + name, 'C', code,
               [call, inverse](ServiceTargets& t, const ControlInput& in) {
                   (t.direct.*call)(Flag(in) != inverse);
                   // The call's bool result is dropped, so the action's output is the same whether
                   // or not the command succeeded.
                   return ControlOutput{};
               });
}

// The item captions are added after Row, which has no parameter for them. Their order matters: the
// position of the chosen item is the index passed to the call.
ServiceControlRow DirectChoice(ServiceTab tab, std::string group, std::string control,
                               std::vector<std::string> items, std::string name, int code,
                               DirectIndexCall call) {
    ServiceControlRow row = Row(tab, std::move(group), std::move(control), ControlKind::Choice,
                                "TQVBdirectcontrol." + name, 'C', code,
                                [call](ServiceTargets& t, const ControlInput& in) {
                                    (t.direct.*call)(Index(in));
                                    return ControlOutput{};
                                });
    row.items = std::move(items);
    return row;
}

ServiceControlRow DirectButton(ServiceTab tab, std::string group, std::string control,
                               std::string name, int code, DirectPlainCall call) {
    return Row(tab, std::move(group), std::move(control), ControlKind::Button,
               "TQVBdirectcontrol." + name, 'C', code,
               [call](ServiceTargets& t, const ControlInput&) {
                   (t.direct.*call)();
                   return ControlOutput{};
               });
}

// Differs from DirectFlag in its target and its frame lead 'B'; the member functions return void,
// so there is no result to drop.
ServiceControlRow BoardFlag(ServiceTab tab, std::string group, std::string control,
                            std::string name, int code, BoardFlagCall call) {
    return Row(tab, std::move(group), std::move(control), ControlKind::Check,
               "Tinstrumentcontrol." + name, 'B', code,
               [call](ServiceTargets& t, const ControlInput& in) {
                   (t.instrument.*call)(Flag(in));
                   return ControlOutput{};
               });
}

ServiceControlRow BoardChoice(ServiceTab tab, std::string group, std::string control,
                              std::vector<std::string> items, std::string name, int code,
                              BoardIndexCall call) {
    ServiceControlRow row = Row(tab, std::move(group), std::move(control), ControlKind::Choice,
                                "Tinstrumentcontrol." + name, 'B', code,
                                [call](ServiceTargets& t, const ControlInput& in) {
                                    (t.instrument.*call)(Index(in));
                                    return ControlOutput{};
                                });
    row.items = std::move(items);
    return row;
}

ServiceControlRow BoardButton(ServiceTab tab, std::string group, std::string control,
                              std::string name, int code, BoardPlainCall call) {
    return Row(tab, std::move(group), std::move(control), ControlKind::Button,
               "Tinstrumentcontrol." + name, 'B', code,
               [call](ServiceTargets& t, const ControlInput&) {
                   (t.instrument.*call)();
                   return ControlOutput{};
               });
}

// The null action leaves act empty, and calling an empty std::function throws
// std::bad_function_call. Code that runs rows must test act first.
ServiceControlRow Holder(ServiceTab tab, std::string group, std::string control, ControlKind kind) {
    return Row(tab, std::move(group), std::move(control), kind, "", 0, 0, nullptr);
}

// The closure copies its three numbers, so the row does not depend on the builder's arguments
// after it returns.
ServiceControlRow TrimmerRoutine(ServiceTab tab, std::string group, std::string control,
                                 std::uint16_t routine, std::uint16_t argument,
                                 std::uint32_t waitMs) {
    return Row(tab, std::move(group), std::move(control), ControlKind::Button,
               "Tinstrumentcontrol.RunCalibration", 'B', 1,
               [routine, argument, waitMs](ServiceTargets& t, const ControlInput&) {
                   t.instrument.RunCalibration(routine, argument);
                   // This wait comes on top of the one in ReadTrimmerValues: waitMs of 1000 means
                   // 1300 ms between starting the routine and the first query, and waitMs of 0
                   // still leaves 300 ms.
                   if (waitMs > 0) t.clock.Sleep(waitMs);
                   ControlOutput out;
                   out.trimmers = ReadTrimmerValues(t);
                   return out;
               });
}

}  // namespace service_rows

// The switch has no default, so a compiler can warn when a new tab lacks a caption; the return
// after it serves values outside the enumeration.
std::string_view ServiceTabCaption(ServiceTab tab) {
    switch (tab) {
        case ServiceTab::Interface:
            return "Interface";
        case ServiceTab::FilesCommands:
            return "Files/ Commands";
        case ServiceTab::Micropc:
            return "micropc";
        case ServiceTab::Pga:
            return "PGA";
        case ServiceTab::Signals:
            return "signals";
        case ServiceTab::Ibs:
            return "IBS";
        case ServiceTab::Alarms:
            return "alarms";
        case ServiceTab::Gemmel:
            return "Gemmel";
        case ServiceTab::Trimmers:
            return "Trimmers";
    }
    return "";
}

// Built once, on the first call, and constant from then on, so references and pointers to its rows
// stay valid. The order of the Add calls is the order of the rows.
const std::vector<ServiceControlRow>& ServiceControlTable() {
    static const std::vector<ServiceControlRow> table = [] {
        service_rows::Rows rows;
        service_rows::AddFrameTabRows(rows);
        service_rows::AddFrontEndRows(rows);
        service_rows::AddSignalsRows(rows);
        service_rows::AddMultiChannelRows(rows);
        return rows;
    }();
    return table;
}

// Returns the first row that matches tab, group and control exactly, found by a linear search. The
// pointer goes into the static table and must not be deleted.
const ServiceControlRow* FindServiceControl(ServiceTab tab, std::string_view group,
                                            std::string_view control) {
    for (const ServiceControlRow& row : ServiceControlTable())
        if (row.tab == tab && row.group == group && row.control == control) return &row;
    return nullptr;
}

TrimmerReadBack ReadTrimmerValues(ServiceTargets& targets) {
    // The instrument's trimmer routines give no completion signal; this is their settle time.
    constexpr std::uint32_t kSettleMs = 300;
    // Slept before the first query, not between queries: reading sooner could pick up values from
    // before the routine finished. The calling thread is held for this time.
    targets.clock.Sleep(kSettleMs);
    TrimmerReadBack values;
    targets.direct.ReadTrimDacs(values.trimDacs);
    targets.direct.ReadTrimValuesLow(values.low);
    targets.direct.ReadTrimValuesHigh(values.high);
    return values;
}

// Divides the scaled frequency by the step of one count and rounds to the nearest count. The limit
// in the message is the same formula solved for Hz, so a factor of 0.5 doubles the highest
// frequency allowed.
std::uint32_t DdsTuningWord(long double hz, long double factor, std::string_view field) {
    const long double counts = hz * factor / kDdsHertzPerCount;
    // NaN fails both comparisons, so it needs the finite test. The upper bound ends in .5 because
    // rounding comes later: 4294967295.4 still rounds to 4294967295, the largest 32-bit value,
    // while 4294967295.5 would round up to 2^32 and not fit.
    if (!std::isfinite(counts) || counts < 0 || counts >= 4294967295.5L)
        throw platform::RangeError(
            std::string("\"")
                .append(field)
                .append("\" ")
                .append(platform::FloatToStr(hz))
                .append(" Hz is outside the DDS range (type 0 to ")
                .append(platform::FloatToStr(4294967295.0L * kDdsHertzPerCount / factor))
                .append(" Hz)"));
    return static_cast<std::uint32_t>(platform::Round(counts));
}
