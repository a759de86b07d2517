/*
 * Holds the rows of the service tests as constant tables: measured items with a pass window and
 * display format, and group switches that point to an item set by number. A caller starts from
 * ProductionTestGroupTable or VerificationTestGroupTable, takes ChildSetType from a row and passes
 * it to TestDescriptorTable to get the items of that group. The performance and calibration stick
 * tables have no set number and are reached through functions of their own. Each table is built on
 * the first call that needs it and then stays unchanged until the program ends, so callers receive
 * views and release nothing.
 */
#include "parameters/service_test_tables.h"

#include <string>
#include <vector>

namespace {

// SI prefix indices of the display units.
constexpr std::int32_t kPico = -4;
// An index counts steps of one thousand, so the power of ten is three times the index: kNano is -3
// and means 1e-9, kMega is 2 and means 1e6. The prefix concerns display only. A limit of 0.099 A
// in a kMilli row stays 0.099 in the record and reads as 99 mA, so changing a prefix must not be
// paired with rescaling the limits.
constexpr std::int32_t kNano = -3;
constexpr std::int32_t kMicro = -2;
constexpr std::int32_t kMilli = -1;
constexpr std::int32_t kNone = 0;
constexpr std::int32_t kKilo = 1;
constexpr std::int32_t kMega = 2;

// Group switches carry this help number.
constexpr std::int32_t kGroupHelpId = 1450;

using Table = std::vector<p_parrecord>;

// One test item: a float that is stored and shown. helpId is the second identifier (the
// stored method, the model-class mask or a plain help number); min and max are the pass
// window and value the value before any test ran, all in base units.
p_parrecord Item(std::int32_t id, const char* name, std::int32_t helpId, std::int32_t prefix,
                 const char* units, const char* format, double min, double max, double value) {
    // The fields that describe children and the switch state are not set here and keep what
    // default construction gives them. The arguments are stored unchecked, and min, max and value
    // are neighbours of the same type, so a swapped pair still compiles; the row itself has to
    // keep min below max.
    p_parrecord r;
    r.Name = name;
    r.Id = id;
    // The field takes a 32-bit number, so the mask 0xFFFF arrives as 65535 and stays distinct from
    // the -1 that two rows of the AC table use.
    r.HelpId = helpId;
    r.Kind = ParameterKind::Float;
    r.InUse = true;
    r.Visible = true;
    r.Units = units;
    r.Format = format;
    // Limits are signed, not magnitudes. For a negative nominal value the lower limit is the one
    // further from zero: "-1A" runs from -1.01 to -0.99, so a plain comparison works without
    // taking absolute values.
    r.Min = min;
    r.Max = max;
    // This start value does not reliably show that a test has yet to run. For "+1V" the 0 lies
    // outside 0.997 to 1.003, but for "0V" the same 0 lies inside -0.001 to 0.001, and the
    // performance rows start at their nominal values.
    r.Value = value;
    r.Prefix = prefix;
    return r;
}

// One group switch: true by default, owning the item set of childSetType.
p_parrecord Switch(std::int32_t id, const char* name, std::uint8_t childSetType) {
    // A switch has no window, unit, format or number of its own; those fields keep what default
    // construction gives them, so code that walks a group table should look at Kind before it
    // reads them.
    p_parrecord r;
    r.Name = name;
    r.Id = id;
    r.HelpId = kGroupHelpId;
    r.Kind = ParameterKind::Boolean;
    r.InUse = true;
    r.Visible = true;
    r.HasChildren = true;
    // This number is the only link from a group to its items. It has to match a case in
    // TestDescriptorTable, because an unknown number produces an empty set there and no error. The
    // type is eight bits wide, so set numbers cannot go above 255.
    r.ChildSetType = childSetType;
    r.Flag = true;
    return r;
}

// Rows: Item(Id, name, second identifier, prefix, unit, format, min, max, default).
// clang-format off

const Table& EappliedTable() {
    // A function-local static is constructed once, when control first passes here, and the
    // language makes that safe when several threads call at the same time. It also avoids
    // depending on the order in which globals of different source files are initialised. The other
    // table functions follow the same pattern.
    static const Table table = {
        Item(1, "0V", 0xFFFF, kNone, "V", "0.0000", -0.001, 0.001, 0),
        Item(2, "+1V", 0xFFFF, kNone, "V", "0.0000", 0.997, 1.003, 0),
        Item(3, "-1V", 0xFFFF, kNone, "V", "0.0000", -1.003, -0.993, 0),
        Item(4, "+4V", 0xFFFF, kNone, "V", "0.0000", 3.99, 4.01, 0),
        Item(5, "-4V", 0xFFFF, kNone, "V", "0.0000", -4.01, -3.99, 0),
        Item(6, "+10V", 0x2FDF, kNone, "V", "0.0000", 9.99, 10.01, 0),
        Item(7, "-10V", 0x2FDF, kNone, "V", "0.0000", -10.01, -9.99, 0),
    };
    // The reference matters. A span of const elements can also be made from a temporary vector, so
    // returning Table by value would still compile in the public functions, yet leave their
    // callers with a view of destroyed rows.
    return table;
}

// The second identifiers are masks written in hexadecimal, and they narrow the larger currents to
// some model classes: 0x415 has bits 0, 2, 4 and 10 set, while 0xFFFF has all sixteen. The masks
// are not nested: bit 4 is set in 0x415 and 0x2E1F but clear in 0x2DEF, so a class with the 1 A
// rows need not have the 100 mA rows. At the low end the windows widen, from 0.1 % of nominal at
// 100 nA to 0.5 % at 10 nA and 10 % at 1 nA.
const Table& EstatTable() {
    static const Table table = {
        Item(1, "+5A", 0x415, kNone, "A", "0.000", 4.99, 5.01, 0),
        Item(2, "-5A", 0x415, kNone, "A", "0.000", -5.01, -4.95, 0),
        Item(3, "+1A", 0x2E1F, kNone, "A", "0.000", 0.99, 1.01, 0),
        Item(4, "-1A", 0x2E1F, kNone, "A", "0.000", -1.01, -0.99, 0),
        Item(5, "+100mA", 0x2DEF, kMilli, "A", "0.000", 0.099, 0.101, 0),
        Item(6, "-100mA", 0x2DEF, kMilli, "A", "0.000", -0.101, -0.099, 0),
        Item(7, "+10mA", 0xFFFF, kMilli, "A", "0.000", 0.00099, 0.00101, 0),
        Item(8, "-10mA", 0xFFFF, kMilli, "A", "0.000", -0.00101, -0.00099, 0),
        Item(9, "+1mA", 0xFFFF, kMilli, "A", "0.000", 0.000999, 0.001001, 0),
        Item(10, "-1mA", 0xFFFF, kMilli, "A", "0.000", -0.001001, -0.000999, 0),
        Item(11, "+100uA", 0xFFFF, kMicro, "A", "0.000", 9.99e-05, 0.0001001, 0),
        Item(12, "-100uA", 0xFFFF, kMicro, "A", "0.000", -0.0001001, -9.99e-05, 0),
        Item(13, "+10uA", 0xFFFF, kMicro, "A", "0.000", 9.99e-06, 1.001e-05, 0),
        Item(14, "-10uA", 0xFFFF, kMicro, "A", "0.000", -1.001e-05, -9.99e-06, 0),
        Item(15, "+1uA", 0xFFFF, kMicro, "A", "0.000", 9.99e-07, 1.001e-06, 0),
        Item(16, "-1uA", 0xFFFF, kMicro, "A", "0.000", -1.001e-06, -9.99e-07, 0),
        Item(17, "+100nA", 0xFFFF, kNano, "A", "0.000", 9.99e-08, 1.001e-07, 0),
        Item(18, "-100nA", 0xFFFF, kNano, "A", "0.000", -1.001e-07, -9.99e-08, 0),
        Item(19, "+10nA", 0xFFFF, kNano, "A", "0.000", 9.95e-09, 1.005e-08, 0),
        Item(20, "-10nA", 0xFFFF, kNano, "A", "0.000", -1.005e-08, -9.95e-09, 0),
        Item(21, "+1nA", 0xFFFF, kNano, "A", "0.000", 9e-10, 1.1e-09, 0),
        Item(22, "-1nA", 0xFFFF, kNano, "A", "0.000", -1.1e-09, -9e-10, 0),
    };
    return table;
}

// Ids start at 7 so that a current keeps the Id it has in EstatTable and IstatTable: "+10mA" is 7
// in all three. A row's position is therefore not Id - 1; Id 7 is at index 0. Every row has the
// same mask, 0x406. The window is 1 % either side of nominal at 10 mA and 0.1 % from 1 mA down to
// 1 nA, so here the smallest currents get no extra room.
const Table& BiStatTable() {
    static const Table table = {
        Item(7, "+10mA", 0x406, kMilli, "A", "0.000", 0.0099, 0.0101, 0),
        Item(8, "-10mA", 0x406, kMilli, "A", "0.000", -0.0101, -0.0099, 0),
        Item(9, "+1mA", 0x406, kMilli, "A", "0.000", 0.000999, 0.001001, 0),
        Item(10, "-1mA", 0x406, kMilli, "A", "0.000", -0.001001, -0.000999, 0),
        Item(11, "+100uA", 0x406, kMicro, "A", "0.000", 9.99e-05, 0.0001001, 0),
        Item(12, "-100uA", 0x406, kMicro, "A", "0.000", -0.0001001, -9.99e-05, 0),
        Item(13, "+10uA", 0x406, kMicro, "A", "0.000", 9.99e-06, 1.001e-05, 0),
        Item(14, "-10uA", 0x406, kMicro, "A", "0.000", -1.001e-05, -9.99e-06, 0),
        Item(15, "+1uA", 0x406, kMicro, "A", "0.000", 9.99e-07, 1.001e-06, 0),
        Item(16, "-1uA", 0x406, kMicro, "A", "0.000", -1.001e-06, -9.99e-07, 0),
        Item(17, "+100nA", 0x406, kNano, "A", "0.000", 9.99e-08, 1.001e-07, 0),
        Item(18, "-100nA", 0x406, kNano, "A", "0.000", -1.001e-07, -9.99e-08, 0),
        Item(19, "+10nA", 0x406, kNano, "A", "0.000", 9.99e-09, 1.001e-08, 0),
        Item(20, "-10nA", 0x406, kNano, "A", "0.000", -1.001e-08, -9.99e-09, 0),
        Item(21, "+1nA", 0x406, kNano, "A", "0.000", 9.99e-10, 1.001e-09, 0),
        Item(22, "-1nA", 0x406, kNano, "A", "0.000", -1.001e-09, -9.99e-10, 0),
    };
    return table;
}

// Ids name the same currents as in EstatTable, but the list stops at 100 nA, Id 18. From 1 mA
// downwards the window is 1 % either side of nominal, ten times as wide as the Estat window for
// the same current: at 100 uA it is 99 to 101 uA here and 99.9 to 100.1 uA there. The two tables
// therefore cannot be merged.
const Table& IstatTable() {
    static const Table table = {
        Item(1, "+5A", 0x415, kNone, "A", "0.000", 4.99, 5.01, 0),
        Item(2, "-5A", 0x415, kNone, "A", "0.000", -5.01, -4.95, 0),
        Item(3, "+1A", 0x2E1F, kNone, "A", "0.000", 0.99, 1.01, 0),
        Item(4, "-1A", 0x2E1F, kNone, "A", "0.000", -1.01, -0.99, 0),
        Item(5, "+100mA", 0x2DEF, kMilli, "A", "0.000", 0.099, 0.101, 0),
        Item(6, "-100mA", 0x2DEF, kMilli, "A", "0.000", -0.101, -0.099, 0),
        Item(7, "+10mA", 0xFFFF, kMilli, "A", "0.000", 0.00099, 0.00101, 0),
        Item(8, "-10mA", 0xFFFF, kMilli, "A", "0.000", -0.00101, -0.00099, 0),
        Item(9, "+1mA", 0xFFFF, kMilli, "A", "0.000", 0.00099, 0.00101, 0),
        Item(10, "-1mA", 0xFFFF, kMilli, "A", "0.000", -0.00101, -0.00099, 0),
        Item(11, "+100uA", 0xFFFF, kMicro, "A", "0.000", 9.9e-05, 0.000101, 0),
        Item(12, "-100uA", 0xFFFF, kMicro, "A", "0.000", -0.000101, -9.9e-05, 0),
        Item(13, "+10uA", 0xFFFF, kMicro, "A", "0.000", 9.9e-06, 1.01e-05, 0),
        Item(14, "-10uA", 0xFFFF, kMicro, "A", "0.000", -1.01e-05, -9.9e-06, 0),
        Item(15, "+1uA", 0xFFFF, kMicro, "A", "0.000", 9.9e-07, 1.01e-06, 0),
        Item(16, "-1uA", 0xFFFF, kMicro, "A", "0.000", -1.01e-06, -9.9e-07, 0),
        Item(17, "+100nA", 0xFFFF, kNano, "A", "0.000", 9.9e-08, 1.01e-07, 0),
        Item(18, "-100nA", 0xFFFF, kNano, "A", "0.000", -1.01e-07, -9.9e-08, 0),
    };
    return table;
}

// The values have no unit, and the items named with a minus sign still expect a result near +1,
// unlike the "-1V" or "-1A" rows of the other tables. The format "0." has no digits after the
// point, so the shown text is coarser than the window: the stored value, not the text, has to be
// compared with limits such as 0.997 and 1.003.
const Table& PsignalTable() {
    static const Table table = {
        Item(1, "Ece0", 0xFFFF, kNone, "", "0.", -0.001, 0.001, 0),
        Item(2, "Ece+", 0xFFFF, kNone, "", "0.", 0.99, 1.01, 0),
        Item(3, "Ece-", 0xFFFF, kNone, "", "0.", 0.99, 1.001, 0),
        Item(4, "Ere0", 0xFFFF, kNone, "", "0.", -0.001, 0.003, 0),
        Item(5, "Ere+", 0xFFFF, kNone, "", "0.", 0.99, 1.01, 0),
        Item(6, "Ere-", 0xFFFF, kNone, "", "0.", 0.99, 1.01, 0),
        Item(7, "I0", 0xFFFF, kNone, "", "0.", -0.001, 0.001, 0),
        Item(8, "I+", 0xFFFF, kNone, "", "0.", 0.997, 1.003, 0),
        Item(9, "I-", 0xFFFF, kNone, "", "0.", 0.997, 1.001, 0),
    };
    return table;
}

// Many rows are raw converter counts and not physical values. 32768 is half of 65536, the middle
// of a 16-bit range, and several windows are centred on it: the biasdac rows allow 115 counts
// either way (32653 to 32883), the offset rows of acDAC and BiStat 752 (32016 to 33520). Rows that
// start at 32768, and the gain that starts at 1, already lie inside their windows before a test
// has run. The Trimdac Ids are 30 plus the number in brackets, and "Trimdac[5]" stands ahead of
// the other four, so row order is not Id order.
const Table& PgaTable() {
    static const Table table = {
        Item(1, "biasdac X", 1030, kNone, "", "0.", 32653, 32883, 0),
        Item(2, "biasdac Y", 1030, kNone, "", "0.", 32653, 32883, 0),
        Item(3, "ADCoffset X", 1030, kNone, "", "0.00", 26757, 27133, 0),
        Item(4, "ADCoffset Y", 1030, kNone, "", "0.00", 26757, 27133, 0),
        Item(5, "ADCgain X", 1030, kMilli, "V", "0.0000", 0.000151, 0.000155, 0),
        Item(6, "ADCgain Y", 1030, kMilli, "V", "0.0000", 0.000151, 0.000155, 0),
        Item(7, "shortgain X", 1030, kNone, "", "0.000", 7.5, 8.5, 0),
        Item(8, "shortgain Y", 1030, kNone, "", "0.000", 7.5, 8.5, 0),
        Item(9, "pDAC offset", 1030, kNone, "", "0.", 32418, 32818, 32768),
        Item(35, "Trimdac[5]", 1030, kNone, " ", "0.", 1000, 64000, 32768),
        Item(10, "acDAC offset", 1030, kNone, "", "0.", 32016, 33520, 32768),
        Item(10, "acDAC gain", 1030, kNone, "", "0.000", 0.9, 1.1, 1),
        Item(12, "BiStat offset", 1030, kNone, "", "0.", 32016, 33520, 32768),
        Item(31, "Trimdac[1]", 1030, kNone, " ", "0.", 1000, 64000, 32768),
        Item(32, "Trimdac[2]", 1030, kNone, " ", "0.", 1000, 64000, 32768),
        Item(33, "Trimdac[3]", 1030, kNone, " ", "0.", 1000, 64000, 32768),
        Item(34, "Trimdac[4]", 1030, kNone, " ", "0.", 1000, 64000, 32768),
    };
    return table;
}

// Windows are absolute tolerances in volts, apart from the two unitless gains. "AC DIV 32" is
// centred on 1/32 = 0.03125 V with 0.004 V either side, which gives 0.02725 to 0.03525. "DAC fine"
// allows 5 mV plus or minus 1.5 mV, stored as 0.0035 to 0.0065 and displayed in millivolts through
// its prefix.
const Table& SignalTable() {
    static const Table table = {
        Item(1, "Meas gain", 1030, kNone, "", "0.000", 0.98, 1.02, 0),
        Item(2, "Apply gain", 1030, kNone, "", "0.000", 0.98, 1.02, 0),
        Item(3, "AcDAC LO", 1030, kNone, "V", "0.000", -0.01, 0.01, 0),
        Item(4, "AcDAC HI", 1030, kNone, "V", "0.000", 0.9, 1.1, 0),
        Item(5, "DAC fine", 1030, kMilli, "V", "0.000", 0.0035, 0.0065, 0),
        Item(6, "mDAC", 1030, kNone, "V", "0.000", 0.48, 0.52, 0),
        Item(7, "AC DIV 32", 1030, kNone, "V", "0.000", 0.02725, 0.03525, 0),
        Item(8, "AC DIV 500", 1030, kMilli, "V", "0.000", 0.001, 0.03, 0),
        Item(9, "AC DIV gnd", 1030, kMilli, "V", "0.000", -0.005, 0.005, 0),
        Item(10, "AC in", 1030, kNone, "V", "0.0000", 2.4, 2.6, 0),
    };
    return table;
}

// A "LO" item of a digital output is measured with the output off, so its window is high.
const Table& PeripheralTable() {
    // The inverted sense applies to the Digout rows only: "Busy LO" expects about 0 V and "Busy
    // HI" a high level. Digin rows hold a logic state as a float, so 0 and 1 fall in the middle of
    // their windows, which meet at 0.5. Ids follow the channel number: analog input n has its LO
    // row at 17 + 2n and its HI row at 18 + 2n, so input 3 uses 23 and 24.
    static const Table table = {
        Item(1, "+5V", 1030, kNone, "V", "0.000", 4.75, 5.25, 0),
        Item(2, "Digout 1 LO", 1030, kNone, "V", "0.00", 2.5, 5.5, 0),
        Item(3, "Digout 1 HI", 1030, kNone, "V", "0.00", -0.5, 0.5, 0),
        Item(4, "Digout 2 LO", 1030, kNone, "V", "0.00", 2.5, 5.5, 0),
        Item(5, "Digout 2 HI", 1030, kNone, "V", "0.00", -0.5, 0.5, 0),
        Item(6, "Digout 3 LO", 1030, kNone, "V", "0.00", 2.5, 5.5, 0),
        Item(7, "Digout 3 HI", 1030, kNone, "V", "0.00", -0.5, 0.5, 0),
        Item(8, "Busy LO", 1030, kNone, "V", "0.00", -0.5, 0.5, 0),
        Item(9, "Busy HI", 1030, kNone, "V", "0.00", 2.5, 5.5, 0),
        Item(10, "AnOut 1 LO", 1030, kNone, "V", "0.000", -0.03, 0.03, 0),
        Item(11, "AnOut 1 HI", 1030, kNone, "V", "0.000", 4, 4.2, 0),
        Item(12, "AnOut 2 LO", 1030, kNone, "V", "0.000", -0.03, 0.03, 0),
        Item(13, "AnOut 2 HI", 1030, kNone, "V", "0.000", 4, 4.2, 0),
        Item(14, "Agnd", 1030, kNone, "V", "0.00000", -0.015, 0.015, 0),
        Item(15, "Digin 1 LO", 1030, kNone, "", "0.0", -0.5, 0.5, 0),
        Item(16, "Digin 1 HI", 1030, kNone, "", "0.0", 0.5, 1.5, 0),
        Item(17, "Digin 2 LO", 1030, kNone, "", "0.0", -0.5, 0.5, 0),
        Item(18, "Digin 2 HI", 1030, kNone, "", "0.0", 0.5, 1.5, 0),
        Item(19, "An in 1 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(20, "An in 1 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(21, "An in 2 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(22, "An in 2 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(23, "An in 3 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(24, "An in 3 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(25, "An in 4 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(26, "An in 4 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(27, "An in 5 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(28, "An in 5 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(29, "An in 6 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(30, "An in 6 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(31, "An in 7 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(32, "An in 7 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(33, "An in 8 LO", 1030, kNone, "V", "0.000", -0.025, 0.025, 0),
        Item(34, "An in 8 HI", 1030, kNone, "V", "0.000", 2.47, 2.53, 0),
        Item(35, "An in alarm+", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(36, "An in alarm-", 1030, kNone, "", "0.", -0.1, 0.1, 0),
    };
    return table;
}

// Both items of gain g share the window 1 - t .. 1 + t, t widening with the gain.
const Table& LogdacTable() {
    // The windows are centred on 1 and not on the gain in the name, so the stored result has to be
    // a ratio to the nominal gain. For a gain of 2 to the power k the X row has Id 2k - 1 and the
    // Y row 2k: gain16 is k = 4 and uses 7 and 8. The tolerance t goes from 0.01 up to gain8,
    // through 0.03, 0.05, 0.1 and 0.2, to 0.5 from gain4096 on.
    static const Table table = {
        Item(1, "gain2 X", 1030, kNone, "", "0.0000", 0.99, 1.01, 0),
        Item(2, "gain2 Y", 1030, kNone, "", "0.0000", 0.99, 1.01, 0),
        Item(3, "gain4 X", 1030, kNone, "", "0.0000", 0.99, 1.01, 0),
        Item(4, "gain4 Y", 1030, kNone, "", "0.0000", 0.99, 1.01, 0),
        Item(5, "gain8 X", 1030, kNone, "", "0.0000", 0.99, 1.01, 0),
        Item(6, "gain8 Y", 1030, kNone, "", "0.0000", 0.99, 1.01, 0),
        Item(7, "gain16 X", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(8, "gain16 Y", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(9, "gain32 X", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(10, "gain32 Y", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(11, "gain64 X", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(12, "gain64 Y", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(13, "gain128 X", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(14, "gain128 Y", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(15, "gain256 X", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(16, "gain256 Y", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(17, "gain512 X", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(18, "gain512 Y", 1030, kNone, "", "0.0000", 0.95, 1.05, 0),
        Item(19, "gain1024 X", 1030, kNone, "", "0.0000", 0.9, 1.1, 0),
        Item(20, "gain1024 Y", 1030, kNone, "", "0.0000", 0.9, 1.1, 0),
        Item(21, "gain2048 X", 1030, kNone, "", "0.0000", 0.8, 1.2, 0),
        Item(22, "gain2048 Y", 1030, kNone, "", "0.0000", 0.8, 1.2, 0),
        Item(23, "gain4096 X", 1030, kNone, "", "0.0000", 0.5, 1.5, 0),
        Item(24, "gain4096 Y", 1030, kNone, "", "0.0000", 0.5, 1.5, 0),
        Item(25, "gain8192 X", 1030, kNone, "", "0.0000", 0.5, 1.5, 0),
        Item(26, "gain8192 Y", 1030, kNone, "", "0.0000", 0.5, 1.5, 0),
        Item(27, "gain16384 X", 1030, kNone, "", "0.0000", 0.5, 1.5, 0),
        Item(28, "gain16384 Y", 1030, kNone, "", "0.0000", 0.5, 1.5, 0),
    };
    return table;
}

// Each linearity item ("CRlin_...") is followed by its deviation item.
const Table& CrLowTable() {
    // The resistance windows follow the current range so that range times resistance is 1 V: 10 mA
    // with 100 ohm, 1 nA with 1 Gohm. They are stored in plain ohms, so "CRlin_1mA" holds 990 to
    // 1010 and its kKilo prefix makes that 0.990 to 1.010. The start value -1 cannot be a
    // resistance and lies outside those windows, but for "Intern_Yrc" -1 is the nominal value
    // itself. Ids run in blocks from 1, 21, 31 and 51, with gaps between them, so they cannot
    // serve as indices.
    static const Table table = {
        Item(1, "10mA offset", 1030, kMilli, "V", "0.00", -0.002, 0.002, 0),
        Item(2, "10mA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(3, "1mA offset", 1030, kMilli, "V", "0.00", -0.002, 0.002, 0),
        Item(4, "1mA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(5, "100uA offset", 1030, kMilli, "V", "0.00", -0.002, 0.002, 0),
        Item(6, "100uA gain", 1030, kNone, "", "0.000", 0.97, 1.03, 0),
        Item(7, "10uA offset", 1030, kMilli, "V", "0.00", -0.002, 0.002, 0),
        Item(8, "10uA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(9, "1uA offset", 1030, kMilli, "V", "0.00", -0.002, 0.002, 0),
        Item(10, "1uA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(11, "100nA offset", 1030, kMilli, "V", "0.00", -0.002, 0.002, 0),
        Item(12, "100nA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(13, "10nA offset", 1030, kMilli, "V", "0.00", -0.002, 0.002, 0),
        Item(14, "10nA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(15, "1nA offset", 1030, kMilli, "V", "0.00", -0.025, 0.025, 0),
        Item(16, "1nA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(21, "Intern_Xrc", 410, kMicro, " ", "0.000", -1.1e-06, -9e-07, -1e-06),
        Item(22, "Intern_Xnonlin", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(23, "Intern_Yrc", 410, kNone, " ", "0.000", -1.01, -0.99, -1),
        Item(24, "Intern_Ynonlin", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(31, "CRlin_10mA", 410, kNone, "ohm", "0.000", 99, 101, -1),
        Item(32, "CRlin_10mAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(33, "CRlin_1mA", 410, kKilo, "ohm", "0.000", 990, 1010, -1),
        Item(34, "CRlin_1mAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(35, "CRlin_100uA", 410, kKilo, "ohm", "0.000", 9900, 10100, -1),
        Item(36, "CRlin_100uAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(37, "CRlin_10uA", 410, kKilo, "ohm", "0.000", 99000, 101000, -1),
        Item(38, "CRlin_10uAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(39, "CRlin_1uA", 410, kMega, "ohm", "0.000", 990000, 1010000, -1),
        Item(40, "CRlin_1uAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(41, "CRlin_100nA", 410, kMega, "ohm", "0.000", 9900000, 10100000, -1),
        Item(42, "CRlin_100nAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(43, "CRlin_10nA", 410, kMega, "ohm", "0.000", 99000000, 101000000, -1),
        Item(44, "CRlin_10nAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(45, "CRlin_1nA", 410, kMega, "ohm", "0.000", 980000000, 1020000000, -1),
        Item(46, "CRlin_1nAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(51, "CRlinI_100uA", 410, kKilo, "ohm", "0.000", 9900, 10100, -1),
        Item(52, "CRlinI_100uAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
    };
    return table;
}

// Names and Ids match the first fourteen rows of CrLowTable, so only the set number tells the two
// apart. The gain windows are the same, but the offsets allow 15 mV either way where CrLowTable
// allows 2 mV, and there is no 1 nA range.
const Table& CrBiStatTable() {
    static const Table table = {
        Item(1, "10mA offset", 1030, kMilli, "V", "0.00", -0.015, 0.015, 0),
        Item(2, "10mA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(3, "1mA offset", 1030, kMilli, "V", "0.00", -0.015, 0.015, 0),
        Item(4, "1mA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(5, "100uA offset", 1030, kMilli, "V", "0.00", -0.015, 0.015, 0),
        Item(6, "100uA gain", 1030, kNone, "", "0.000", 0.97, 1.03, 0),
        Item(7, "10uA offset", 1030, kMilli, "V", "0.00", -0.015, 0.015, 0),
        Item(8, "10uA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(9, "1uA offset", 1030, kMilli, "V", "0.00", -0.015, 0.015, 0),
        Item(10, "1uA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(11, "100nA offset", 1030, kMilli, "V", "0.00", -0.015, 0.015, 0),
        Item(12, "100nA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
        Item(13, "10nA offset", 1030, kMilli, "V", "0.00", -0.015, 0.015, 0),
        Item(14, "10nA gain", 1030, kNone, "", "0.0000", 0.97, 1.03, 0),
    };
    return table;
}

// Offsets are currents here, whereas CrLowTable gives them in volts. Each one allows 1 % of its
// range: 0.1 A on 10 A, 0.01 A on 1 A and 0.001 A on 100 mA. The linearity rows start at Id 11,
// although "CRlin_10A" is at index 6.
const Table& CrHighTable() {
    static const Table table = {
        Item(1, "10A offset", 1030, kNone, "A", "0.000", -0.1, 0.1, 0),
        Item(2, "10A gain", 1030, kNone, "", "0.000", 0.98, 1.02, 0),
        Item(3, "1A offset", 1030, kNone, "A", "0.0000", -0.01, 0.01, 0),
        Item(4, "1A gain", 1030, kNone, "", "0.000", 0.98, 1.02, 0),
        Item(5, "100mA offset", 1030, kMilli, "A", "0.00", -0.001, 0.001, 0),
        Item(7, "100mA gain", 1030, kNone, "", "0.000", 0.98, 1.02, 0),
        Item(11, "CRlin_10A", 410, kNone, "ohm", "0.0000", 0.098, 0.102, -1),
        Item(12, "CRlin_10Adev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(13, "CRlin_1A", 410, kNone, "ohm", "0.0000", 0.098, 0.102, -1),
        Item(14, "CRlin_1Adev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
        Item(15, "CRlin_100mA", 410, kNone, "ohm", "0.000", 9.9, 10.1, -1),
        Item(16, "CRlin_100mAdev", 410, kNone, "%", "0.000", -0.2, 0.2, 0),
    };
    return table;
}

// Id is the grid row and the fit kind of the AC test, the second identifier its stored method.
const Table& AccTable() {
    // Rows 11 and 12 stand between 4 and 5 so that the corrected errors follow the uncorrected
    // ones. Because Id selects the fit, renumbering the rows to match their order would change how
    // results are evaluated. Both phase rows have -1 where the others name a method, and both come
    // right after a Z row that names 103. Capacitances are in farads: "Cf" accepts 1e-11 to 4e-11,
    // displayed as 10 to 40 pF. "Celmeter" also accepts slightly negative results, down to -2 pF.
    static const Table table = {
        Item(1, "logdacX BW", 101, kMega, "Hz", "0.0000", 700000, 6500000, 0),
        Item(2, "logdacY BW", 102, kMega, "Hz", "0.0000", 700000, 6500000, 0),
        Item(3, "Z error", 103, kNone, "%", "0.0000", -5, 5, 0),
        Item(4, "phase error", -1, kNone, "deg", "0.0000", -2, 2, 0),
        Item(11, "Z corr_err", 103, kNone, "%", "0.0000", -0.2, 0.2, 0),
        Item(12, "phase corr_err", -1, kNone, "deg", "0.0000", -0.1, 0.1, 0),
        Item(5, "Cf", 104, kPico, "F", "0.000", 1e-11, 4e-11, 0),
        Item(6, "Celmeter", 105, kPico, "F", "0.000", -2e-12, 1.2e-11, 0),
        Item(7, "C10multiplier", 106, kPico, "F", "0.000", 1e-13, 1.2e-11, 0),
        Item(8, "Cp", 107, kPico, "F", "0.000", 1e-13, 8e-12, 0),
    };
    return table;
}

const Table& DcmTable() {
    static const Table table = {
        Item(1, "Vce max", 1030, kNone, "V", "0.000", 10.5, 12, 0),
        Item(2, "Vce max ovl", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(3, "Vce min", 1030, kNone, "V", "0.000", -12, -10.5, 0),
        Item(4, "Vce min ovl", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(5, "Vce ovl", 1030, kNone, "", "0.", -0.1, 0.1, 0),
        Item(6, "Vce max hi", 1030, kNone, "V", "0.000", 8, 12, 0),
        Item(7, "Vce min hi", 1030, kNone, "V", "0.000", -12, -8, 0),
        Item(8, "Vappl max", 1030, kNone, "V", "0.000", 4, 4.2, 0),
        Item(9, "Vmeas max", 1030, kNone, "V", "0.000", 4, 4.2, 0),
        Item(10, "Vappl min", 1030, kNone, "V", "0.000", -4.2, -4, 0),
        Item(11, "Vmeas min", 1030, kNone, "V", "0.000", -4.2, -4, 0),
        Item(12, "Imax", 1030, kMilli, "A", "0.000", 0.03, 0.045, 0),
        Item(13, "Imax ovl", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(14, "Imin", 1030, kMilli, "A", "0.000", -0.045, -0.03, 0),
        Item(15, "Imin ovl", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(16, "I ovl", 1030, kNone, "", "0.", -0.1, 0.1, 0),
        Item(17, "Imax hi", 1030, kNone, "A", "0.000", 5.05, 5.4, 0),
        Item(18, "Imax hi ovl", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(19, "Imin hi", 1030, kNone, "A", "0.000", -5.3, -5.05, 0),
        Item(20, "Imin hi ovl", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(21, "Emax alarm+", 1030, kNone, "", "0.", -0.1, 0.1, 0),
        Item(22, "Emax alarm-", 1030, kNone, "", "0.", 0.9, 1.1, 0),
        Item(23, "Emin alarm+", 1030, kNone, "", "0.", -0.1, 0.1, 0),
        Item(24, "Emin alarm-", 1030, kNone, "", "0.", 0.9, 1.1, 0),
    };
    return table;
}

// The second identifier is the stored method that measures the item.
const Table& AcmTable() {
    // Here the method number is 300 plus the Id in every row, so "LPF X 1kHz" with Id 11 uses 311;
    // a new row should not break that pattern unnoticed. The LPF windows are 20 % either side of
    // the named frequency, for example 800 to 1200 Hz. The two Logdac rows start at 1 MHz, inside
    // their window, while the others start at 0, outside theirs.
    static const Table table = {
        Item(1, "BW Logdac X", 301, kMega, "Hz", "0.000", 700000, 1500000, 1000000),
        Item(2, "BW Logdac Y", 302, kMega, "Hz", "0.000", 700000, 1500000, 1000000),
        Item(3, "BW Std stab", 303, kKilo, "Hz", "0.000", 3000, 8000, 0),
        Item(4, "BW Hi stab", 304, kNone, "Hz", "0.000", 40, 75, 0),
        Item(5, "LPF Y 100kHz", 305, kKilo, "Hz", "0.000", 80000, 120000, 0),
        Item(6, "LPF Y 10kHz", 306, kKilo, "Hz", "0.000", 8000, 12000, 0),
        Item(7, "LPF Y 1kHz", 307, kKilo, "Hz", "0.000", 800, 1200, 0),
        Item(8, "LPF Y 10Hz", 308, kNone, "Hz", "0.000", 8, 12, 0),
        Item(9, "LPF X 100kHz", 309, kKilo, "Hz", "0.000", 80000, 120000, 0),
        Item(10, "LPF X 10kHz", 310, kKilo, "Hz", "0.000", 8000, 12000, 0),
        Item(11, "LPF X 1kHz", 311, kKilo, "Hz", "0.000", 800, 1200, 0),
        Item(12, "LPF X 10Hz", 312, kNone, "Hz", "0.000", 8, 12, 0),
        Item(13, "cpl Y 100Hz", 313, kNone, "Hz", "0.00", 80, 120, 0),
        Item(14, "cpl Y 5Hz", 314, kNone, "Hz", "0.00", 3, 8, 0),
        Item(15, "cpl X 100Hz", 315, kNone, "Hz", "0.00", 80, 120, 0),
        Item(16, "cpl X 5Hz", 316, kNone, "Hz", "0.00", 3, 8, 0),
    };
    return table;
}

// Results are time constants in seconds. For a filter with corner frequency f the expected value
// is 1 / (2 pi f): 10 kHz gives 15.9 us, inside 10 to 22 us, and the 5 Hz decoupler gives 31.8 ms,
// inside 25 to 40 ms. The X and Y rows of one filter share a method, for example 207 for Ids 9 and
// 10, so the method number does not identify a row and Id is needed to tell the channels apart.
const Table& TraceTable() {
    static const Table table = {
        Item(1, "pulse CA HiSpeed", 201, kMicro, "s", "0.000", 1e-07, 1.1e-05, 0),
        Item(2, "pulse CA HiSpeed2", 202, kMicro, "s", "0.000", 1e-07, 1.5e-05, 0),
        Item(3, "pulse CA Standard", 203, kMicro, "s", "0.000", 2.7e-05, 4e-05, 0),
        Item(4, "pulse CA HiStability", 204, kMilli, "s", "0.000", 0.002, 0.004, 0),
        Item(5, "pulse LPF X 1MHz", 205, kMicro, "s", "0.000", 1e-08, 1.1e-05, 0),
        Item(6, "pulse LPF Y 1MHz", 205, kMicro, "s", "0.000", 1e-08, 1.1e-05, 0),
        Item(7, "pulse LPF X 100kHz", 206, kMicro, "s", "0.000", 1e-08, 1.1e-05, 0),
        Item(8, "pulse LPF Y 100kHz", 206, kMicro, "s", "0.000", 1e-08, 1.1e-05, 0),
        Item(9, "pulse LPF X 10kHz", 207, kMicro, "s", "0.000", 1e-05, 2.2e-05, 0),
        Item(10, "pulse LPF Y 10kHz", 207, kMicro, "s", "0.000", 1e-05, 2.2e-05, 0),
        Item(11, "pulse LPF X 1kHz", 208, kMilli, "s", "0.000", 0.0001, 0.00023, 0),
        Item(12, "pulse LPF Y 1kHz", 208, kMilli, "s", "0.000", 0.0001, 0.00023, 0),
        Item(13, "pulse LPF X 10Hz", 209, kMilli, "s", "0.000", 0.01, 0.025, 0),
        Item(14, "pulse LPF Y 10Hz", 209, kMilli, "s", "0.000", 0.01, 0.025, 0),
        Item(15, "pulse pDAC 0", 210, kMicro, "s", "0.000", 1e-07, 1.1e-05, 0),
        Item(16, "pulse pDAC 1", 211, kMilli, "s", "0.000", 0.0003, 0.0005, 0),
        Item(17, "pulse pDAC 2", 212, kMilli, "s", "0.000", 0.003, 0.005, 0),
        Item(18, "pulse pDAC 3", 213, kMilli, "s", "0.000", 0.03, 0.05, 0),
        Item(19, "pulse CF 0", 214, kMilli, "s", "0.000", 0.00028, 0.00038, 0),
        Item(20, "pulse CF 1", 215, kMilli, "s", "0.000", 0.0028, 0.0038, 0),
        Item(21, "pulse CF 2", 216, kMilli, "s", "0.000", 0.00028, 0.00038, 0),
        Item(22, "pulse CF 3", 217, kMilli, "s", "0.000", 0.0028, 0.0038, 0),
        Item(23, "pulse Decoupler X 100Hz", 218, kMilli, "s", "0.000", 0.0012, 0.0018, 0),
        Item(24, "pulse Decoupler Y 100Hz", 218, kMilli, "s", "0.000", 0.0012, 0.0018, 0),
        Item(25, "pulse Decoupler X 5Hz", 219, kMilli, "s", "0.000", 0.025, 0.04, 0),
        Item(26, "pulse Decoupler Y 5Hz", 219, kMilli, "s", "0.000", 0.025, 0.04, 0),
    };
    return table;
}

// Two kinds of result share this set. Ids 1 to 6 expect a value near 1 and each has its own
// method. The noise rows from Id 30 on all use 410 and accept a band around zero, so their start
// value 0 is already inside it. The band is 1 % of the range for 10 mA (0.1 mA either way), but 5
// % for 1 uA and 10 nA and 7.5 % for 1 nA.
const Table& ScanTestTable() {
    static const Table table = {
        Item(1, "TestCV", 401, kNone, "", "0.000", 0.9, 1.1, 0),
        Item(2, "Test fastchrono", 402, kNone, "", "0.000", 0.9, 1.1, 0),
        Item(3, "Test fastchrono hipower", 403, kNone, "", "0.000", 0.9, 1.1, 0),
        Item(4, "Current clamp", 404, kNone, "", "0.000", 0.9, 1.1, 0),
        Item(5, "IRcomp", 405, kNone, "", "0.000", 0.9, 1.1, 0),
        Item(6, "Bipot scanning", 406, kNone, "", "0.000", 0.9, 1.1, 0),
        Item(30, "Noise_E", 410, kMilli, "V", "0.000", -0.0025, 0.0025, 0),
        Item(35, "Noise_10mA", 410, kMilli, "A", "0.000", -0.0001, 0.0001, 0),
        Item(36, "Noise_1mA", 410, kMicro, "A", "0.000", -1e-05, 1e-05, 0),
        Item(37, "Noise_100uA", 410, kMicro, "A", "0.000", -1e-06, 1e-06, 0),
        Item(38, "Noise_10uA", 410, kMicro, "A", "0.000", -1e-07, 1e-07, 0),
        Item(39, "Noise_1uA", 410, kNano, "A", "0.000", -5e-08, 5e-08, 0),
        Item(40, "Noise_100nA", 410, kNano, "A", "0.000", -1e-09, 1e-09, 0),
        Item(41, "Noise_10nA", 410, kNano, "A", "0.000", -5e-10, 5e-10, 0),
        Item(42, "Noise_1nA", 410, kPico, "A", "0.000", -7.5e-11, 7.5e-11, 0),
    };
    return table;
}

// The name gives the current range, not the expected reading: "I_10A" expects 2 A and "I_10mA"
// expects 1 mA. Every row starts at its nominal value, which lies inside the window, so an
// untouched row looks like a pass and the value alone cannot show that a test was done. Ids 21 to
// 23 stand before 12 to 14, so row order and Id order differ.
const Table& PerformanceTable() {
    static const Table table = {
        Item(1, "E_offset", 1030, kNone, "V", "0.0000", -0.003, 0.003, 0),
        Item(2, "E_applied", 1030, kNone, "V", "0.0000", 0.997, 1.003, 1),
        Item(3, "I_10mA", 1030, kMilli, "A", "0.00", 0.0009, 0.0011, 0.001),
        Item(4, "I_1mA", 1030, kMilli, "A", "0.000", 0.000997, 0.001003, 0.001),
        Item(5, "I_100uA", 1030, kMicro, "A", "0.0", 9.8e-05, 0.000102, 0.0001),
        Item(6, "I_10uA", 1030, kMicro, "A", "0.00", 9.97e-06, 1.003e-05, 1e-05),
        Item(7, "I_1uA", 1030, kMicro, "A", "0.000", 9.8e-07, 1.02e-06, 1e-06),
        Item(8, "I_100nA", 1030, kNano, "A", "0.0", 9.9e-08, 1.01e-07, 1e-07),
        Item(9, "I_10nA", 1030, kNano, "A", "0.00", 9.5e-09, 1.05e-08, 1e-08),
        Item(10, "I_cable", 1030, kMilli, "A", "0.000", 0.00099, 0.00101, 0.001),
        Item(11, "E_cable", 1030, kNone, "V", "0.0000", 0.997, 1.003, 1),
        Item(21, "I_100mA", 1030, kNone, "A", "0.000", 0.097, 0.103, 0.1),
        Item(22, "I_1A", 1030, kNone, "A", "0.00", 0.97, 1.03, 1),
        Item(23, "I_10A", 1030, kNone, "A", "0.00", 1.8, 2.2, 2),
        Item(12, "AC_test_R1", 1030, kNone, "Ohm", "0.0", 90, 300, 100),
        Item(13, "AC_test_R2", 1030, kNone, "Ohm", "0.0", 980, 1020, 1000),
        Item(14, "AC_test_C1", 1030, kMicro, "F", "0.0000", 8e-07, 1.2e-06, 1e-06),
    };
    return table;
}

// Range names recur from PerformanceTable with other Ids and sometimes other targets: "I_10A" has
// Id 3 and expects 5 A here, against Id 23 and 2 A there. Ids start at 3. The I2 rows repeat the
// ranges from 10 mA down with an Id that is 7 higher, so "I_1mA" is 7 and "I2_1mA" is 14. Some of
// their windows are wider, 1 % instead of 0.3 % at 1 mA. Rows start at nominal, inside their
// windows.
const Table& StickTable() {
    static const Table table = {
        Item(3, "I_10A", 1030, kNone, "A", "0.000", 4.95, 5.05, 5),
        Item(4, "I_1A", 1030, kNone, "A", "0.000", 0.97, 1.03, 1),
        Item(5, "I_100mA", 1030, kMilli, "A", "0.00", 0.097, 0.103, 0.1),
        Item(6, "I_10mA", 1030, kMilli, "A", "0.000", 0.0099, 0.0101, 0.01),
        Item(7, "I_1mA", 1030, kMilli, "A", "0.000", 0.000997, 0.001003, 0.001),
        Item(8, "I_100uA", 1030, kMicro, "A", "0.0", 9.8e-05, 0.000102, 0.0001),
        Item(9, "I_10uA", 1030, kMicro, "A", "0.00", 9.97e-06, 1.003e-05, 1e-05),
        Item(10, "I_1uA", 1030, kMicro, "A", "0.000", 9.8e-07, 1.02e-06, 1e-06),
        Item(11, "I_100nA", 1030, kNano, "A", "0.0", 9.9e-08, 1.01e-07, 1e-07),
        Item(12, "I_10nA", 1030, kNano, "A", "0.00", 9.5e-09, 1.05e-08, 1e-08),
        Item(13, "I2_10mA", 1030, kMilli, "A", "0.000", 0.0098, 0.0102, 0.01),
        Item(14, "I2_1mA", 1030, kMilli, "A", "0.000", 0.00099, 0.00101, 0.001),
        Item(15, "I2_100uA", 1030, kMicro, "A", "0.0", 9.8e-05, 0.000102, 0.0001),
        Item(16, "I2_10uA", 1030, kMicro, "A", "0.00", 9.8e-06, 1.02e-05, 1e-05),
        Item(17, "I2_1uA", 1030, kMicro, "A", "0.000", 9.8e-07, 1.02e-06, 1e-06),
        Item(18, "I2_100nA", 1030, kNano, "A", "0.0", 9.8e-08, 1.02e-07, 1e-07),
        Item(19, "I2_10nA", 1030, kNano, "A", "0.00", 9.5e-09, 1.05e-08, 1e-08),
    };
    return table;
}

// Switch(Id, name, set type of its item set).
const Table& ProductionGroups() {
    // Set numbers do not follow the Ids: "CR high" is Id 5 with set 49, while "CR low" is Id 6
    // with set 47. Each number has to be carried along when a row is moved or added. All twelve
    // have a case in TestDescriptorTable.
    static const Table table = {
        Switch(1, "PGA test", 43),
        Switch(2, "Signals", 44),
        Switch(3, "Peripherals", 45),
        Switch(4, "Logdac", 46),
        Switch(5, "CR high", 49),
        Switch(6, "CR low", 47),
        Switch(7, "CR BiStat", 48),
        Switch(8, "AC ctest", 50),
        Switch(9, "DC mtest", 51),
        Switch(10, "AC mtest", 52),
        Switch(11, "Time constants", 53),
        Switch(12, "Scan test", 56),
    };
    return table;
}

// Ids start at 1 again, so an Id means nothing without knowing which group table it came from.
// "Signals" appears in both tables too, but opens set 42 here and set 44 in ProductionGroups.
// Istat comes before BiStat although its set number, 39, is the higher one.
const Table& VerificationGroups() {
    static const Table table = {
        Switch(1, "Eapplied", 36),
        Switch(2, "Estat", 37),
        Switch(3, "Istat", 39),
        Switch(4, "BiStat", 38),
        Switch(5, "Signals", 42),
    };
    return table;
}

// clang-format on

}  // namespace

// Maps the ChildSetType of a group switch to its items. The vector reference converts to a span,
// which stores only a pointer and a length; it remains valid because the table is static and const
// and thus never reallocates. A call builds only the table it asks for. To add a set, write its
// table function, add a case here and add a Switch row with the same number.
std::span<const p_parrecord> TestDescriptorTable(std::uint8_t setType) {
    switch (setType) {
        case 36:
            return EappliedTable();
        case 37:
            return EstatTable();
        case 38:
            return BiStatTable();
        case 39:
            return IstatTable();
        case 42:
            return PsignalTable();
        case 43:
            return PgaTable();
        case 44:
            return SignalTable();
        case 45:
            return PeripheralTable();
        case 46:
            return LogdacTable();
        case 47:
            return CrLowTable();
        case 48:
            return CrBiStatTable();
        case 49:
            return CrHighTable();
        case 50:
            return AccTable();
        case 51:
            return DcmTable();
        case 52:
            return AcmTable();
        case 53:
            return TraceTable();
        case 56:
            return ScanTestTable();
        default:
            // Any other number, including the gaps 40, 41, 54 and 55, gives a span of length zero.
            // A loop over it does nothing, but taking its first element is undefined, so callers
            // that index have to test for empty first.
            return {};
    }
}

// Returns the switches, not the items; each row's ChildSetType still has to go through
// TestDescriptorTable.
std::span<const p_parrecord> ProductionTestGroupTable() { return ProductionGroups(); }

// Its five set numbers do not overlap with those of the production groups, so the two lists never
// open the same item set.
std::span<const p_parrecord> VerificationTestGroupTable() { return VerificationGroups(); }

// These rows belong to no group switch, and no set number given to TestDescriptorTable leads to
// them, so this is their only way out of the anonymous namespace.
std::span<const p_parrecord> PerformanceTestTable() { return PerformanceTable(); }

// Also outside the set numbers. Callers have to keep these rows apart from the performance rows,
// because the Ids of the two tables overlap: 3 is "I_10A" here and "I_10mA" there.
std::span<const p_parrecord> CalibrationStickTable() { return StickTable(); }
