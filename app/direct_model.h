#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TEnvoptionfile;

// How the direct-control page fits the active channel's instrument model: the connection
// choices and the cell configuration byte they stand for, the current ranges the radio groups
// list and how a listed range maps to the absolute range index, the current limit of "Apply"
// and the IR compensation check. Plain functions of the instrument record; GUI thread only
// because the range names read the program-wide micro flag.

// One connection code: what the connection box's choice selects.
struct ConnectionCodeInfo {
    int code = 0;
    std::uint8_t baseByte = 0;    // cell configuration byte before the button bits
    bool currentControl = false;  // false: potential control
    bool biStat = false;          // the BiStat sheet is shown
    // The instrument's internal dummy the connection puts under potential control, 0 none.
    std::uint8_t internalDummy = 0;
};

// The connection code of a choice: its table row. Codes not in the table (12 to 14 and any
// other) give base byte 128, potential control; code -1 (no choice) likewise.
ConnectionCodeInfo ConnectionCodeOf(int code);

// The connection code of item itemIndex (0-based) of layout 0..4; -1 when no item is chosen
// or the index lies outside the layout's list. Throws platform::RangeError for another layout.
int ConnectionCodeFor(int layout, int itemIndex);

// The connection code a run makes for its method's "Connect to" choice (0 the cell with four
// electrodes, 1 with two, 2..5 the dummies of codes 3..6), under current control the
// current-controlled cell or dummy; -1 for another choice.
int RunConnectionCode(int connectTo, bool currentControlled);

// The connection code whose path a cell configuration byte sets: the first code of its base
// byte (the byte without the IR compensation, Z-stat, high sensitivity and AC bits), 0 for 0;
// -1 for a byte no code has.
int ConnectionCodeOfConfiguration(std::uint8_t byte);

// The potential-controlled dummy connection of an internal dummy (1..7 of the instrument's
// list); -1 for 0 (none) or a dummy no connection selects.
int ConnectionCodeOfInternalDummy(std::uint8_t internalDummy);

// The items of the connection box in layout 0..4, in list order. Throws platform::RangeError
// for another layout.
const std::vector<std::string>& ConnectionItems(int layout);

// The layout the instrument is offered; accessLevel 0 Basic, 1 Advanced, 2 Service.
int ChooseConnectionLayout(const TEnvoptionfile& record, int accessLevel);

// The items of the current-range radio group and of the BiStat range group. biStat is empty
// when the BiStat list is to be left as it was.
struct CurrentRangeLists {
    std::vector<std::string> ranges;
    std::optional<std::vector<std::string>> biStat;
};
CurrentRangeLists MakeCurrentRangeLists(const TEnvoptionfile& record, bool highSensitivity);

// The absolute range index (0 = 10 A) of item 0 of the current-range radio group.
int RangeOffset(const TEnvoptionfile& record);

// The radio item that shows absolute range r: none (-1) below the list, the last item past
// its end. -1 as well for an empty list.
int RangeItemFor(int absoluteRange, int offset, int itemCount);

// The largest current magnitude in A that "Apply" sets; empty when there is no limit.
std::optional<long double> CurrentLimit(const TEnvoptionfile& record);

// The check of IR compensation "Apply": fullScaleA of the selected range times the
// compensation in ohm.
struct IrCompensation {
    enum class Verdict { Apply, TooLarge, Illegal };
    Verdict verdict = Verdict::Apply;
    std::uint16_t amplitudeCode = 0;  // with Apply: the code to send
};
IrCompensation CheckIrCompensation(long double fullScaleA, long double ohms);

// Which model-dependent controls of the page are shown.
struct ModelControls {
    bool boosterBar = false;
    bool identify = false;
    bool tessel32Channel = false;
    bool analogOut2AndDigIn2 = true;
    bool pdaSheet = true;
    bool eAtWe2 = false;
    bool floatingMode = false;
};
ModelControls ModelControlsFor(const TEnvoptionfile& record);
