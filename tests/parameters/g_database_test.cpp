/*
 * Exercises single parameters, parameter sets and dynamic lists through small tables built here in
 * place of the program's full ones. A record goes into Init, which asks the installed factories
 * for child sets, so the fixture installs them before a test creates parameters. Sets flatten
 * their tree into PathIndex, which serves for look-up by path and, holding path=value lines, for
 * writing, reading and copying. Framework hooks, choice lists and the message sink are shared
 * program state, so tests that change them derive from ProgramStateTest.
 */
#include "parameters/g_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "parameters/method_text.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;
using namespace parameter_test;

// Stored in V/s but shown in mV/s through prefix -1, so 0.05 displays as 50. The limits 1E-6 and
// 1E7 are in base units too.
p_parrecord Scanrate() { return Float("Scanrate", 0.05, 1E-6, 1E7, -1, "V/s", "0.#####"); }

// ---- small sets and factories ----------------------------------------------------------------

class TableSet : public Tmethodparameters {
public:
    // Param counts from 1 and grows the set on demand, so the loop appends the rows in table
    // order. Init may ask the factories for child sets, so they must be installed before a
    // TableSet is built.
    explicit TableSet(const std::vector<p_parrecord>& rows) {
        ExpandInline = true;
        ListLayout = true;
        for (std::size_t i = 0; i < rows.size(); ++i)
            Param(static_cast<std::int32_t>(i + 1)).Init(rows[i]);
    }
};

// Numbers of set types, passed as the child type of a record. The two list types below are a
// separate series: 2 means the BiStat set in MakeSet and the level list in MakeList.
constexpr std::uint8_t kOcpSet = 3;
constexpr std::uint8_t kBipotSet = 2;
constexpr std::uint8_t kDataOptionsSet = 17;
constexpr std::uint8_t kStageSet = 54;
constexpr std::uint8_t kLevelList = 2;
constexpr std::uint8_t kStageList = 11;

// An unlisted type yields null, which Init turns into a parameter without a child set.
std::unique_ptr<Tmethodparameters> MakeSet(std::uint8_t type) {
    switch (type) {
        case kOcpSet:
            return std::make_unique<TableSet>(
                std::vector<p_parrecord>{Float("Monitor time", 30, 0, 1000, 0, "s", "0.0"),
                                         Boolean("Record real E", false)});
        case kBipotSet:
            return std::make_unique<TableSet>(
                std::vector<p_parrecord>{Float("E offset", 0, -4, 4, 0, "V", "0.000")});
        case kDataOptionsSet:
            return std::make_unique<TableSet>(
                std::vector<p_parrecord>{Float("Area", 1, 0, 1000, 0, "cm^2", "0.000")});
        case kStageSet:
            return std::make_unique<TableSet>(
                std::vector<p_parrecord>{Float("Duration", 10, 0, 1000, 0, "s", "0.0")});
        default:
            return nullptr;
    }
}

// Unlike MakeSet, an unlisted type still yields a list, only with an empty template. Such a list
// has no columns and therefore no rows, whatever count is asked for.
std::unique_ptr<Tdynamiclistparameters> MakeList(std::uint8_t type) {
    auto list = std::make_unique<Tdynamiclistparameters>();
    if (type == kLevelList) {
        list->Template.GetParameter(1).Init(Float("E", 0, -10, 10, 0, "V", "0.000###"));
        list->Template.GetParameter(2).Init(Float("time", 0.1, 1E-5, 1000, 0, "s", "0.######"));
    } else if (type == kStageList) {
        list->Template.GetParameter(1).Init(Choice("Mode", 22, 0));
        // Gives the second column a child set of its own, so that tests can see whether reused
        // cells also reset what hangs below them.
        list->Template.GetParameter(2).Init(Text("Properties", "", kStageSet));
    }
    return list;
}

// The first rows of the main method set, in its order, with the child sets that the tests
// need.
std::vector<p_parrecord> MainRows() {
    // The last two arguments are list number and selected index: item 1 of list 0 is
    // CyclicVoltammetry. Tests address these rows by position, such as Param(3) for Dconfig,
    // Param(7) for Levels, Param(9) for Scanrate and Param(11) for BiStat, so inserting or moving
    // a row shifts those numbers.
    p_parrecord method = Choice("Method", 0, 1);
    method.Visible = false;
    p_parrecord bistat = Boolean("BiStat", false, kBipotSet);
    bistat.Level = 1;
    return {
        method,
        Choice("Technique", 1, 0),
        Integer("Dconfig", 0, 0, 65535),
        Choice("Mode", 2, 0),
        Text("Title", "Scan 1"),
        Boolean("vs Eoc", false, kOcpSet),
        ListCount("Levels", 5, kLevelList),
        NotInUse(ListCount("I_Levels", 5, kLevelList)),
        Scanrate(),
        Group("Data Options", kDataOptionsSet),
        bistat,
        Choice("Current Range", 3, 4),
    };
}

// Installs the factories and a recording sink on the shared framework. The framework gets the
// address of sink_, which is valid only while the fixture lives.
class ParameterTest : public ProgramStateTest {
protected:
    void SetUp() override {
        ProgramParameterFramework().ParameterSetFactory = MakeSet;
        ProgramParameterFramework().DynamicListFactory = MakeList;
        ProgramParameterFramework().MessageSink = &sink_;
    }

    // Returns the Path strings in index order. After ListAsText the entries hold path=value lines
    // instead of bare paths, so the same helper shows both forms.
    static std::vector<std::string> Paths(const Tmethodparameters& set) {
        std::vector<std::string> paths;
        for (const PathIndexEntry& entry : set.PathIndex) paths.push_back(entry.Path);
        return paths;
    }

    platform::RecordingMessageSink sink_;
};

// The holder owns the parameter, and the returned reference dies as soon as the holder is filled
// again. A test that compares two parameters therefore needs two holders.
Tmethodparameter& Made(const p_parrecord& r, std::unique_ptr<Tmethodparameter>& holder) {
    holder = std::make_unique<Tmethodparameter>();
    holder->Init(r);
    return *holder;
}

// ---- parameters ------------------------------------------------------------------------------

TEST_F(ParameterTest, FloatTextFormsFollowPrefixAndFormat) {
    struct Case {
        p_parrecord record;
        std::string display;
        std::string unitText;
        std::string fileText;
    };
    // Display text is scaled by the prefix and then formatted; file text stays in base units and
    // ignores both. File text carries at most 15 significant digits and takes exponent form for
    // very small values: 1E-5 is written 0.00001, but 1E-6 stays 1E-6. Without a prefix the unit
    // text starts with a blank.
    const Case cases[] = {
        {Scanrate(), "50", "mV/s", "0.05"},
        {Float("E start", -10.92267, -10.92267, 10.92267, 0, "V", "0.0000"), "-10.9227", " V",
         "-10.92267"},
        {Float("Pulse time", 0.01, 9.99999E-5, 0.4, -1, "s", "0.####"), "10", "ms", "0.01"},
        {Float("I step", 1E-5, -1, 1, -1, "A", "0.000#E+00"), "1.000E-02", "mA", "0.00001"},
        {Float("amp", 0.001, 1E-12, 1, -2, "A", "0.0#"), "1000.0",
         "\xC2\xB5"
         "A",
         "0.001"},
        {Float("Interval", 0.2, 5E-8, 60.1, 0, "s", ""), "0.2", " s", "0.2"},
        {Float("freq", 1000, 1E-5, 1E7, 0, "Hz", "0."), "1000", " Hz", "1000"},
        {Float("SwitchFreq", 12500, 0, 1E7, 1, "Hz", "0.00"), "12.50", "kHz", "12500"},
        {Float("Big", 1.23456789012345678e17, 0, 1E20, 0, "", ""), "1.23456789012346E17", " ",
         "1.23456789012346E17"},
        {Float("Tiny", 1E-6, 0, 1, 0, "A", "0.000000"), "0.000001", " A", "1E-6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.Name);
        std::unique_ptr<Tmethodparameter> holder;
        Tmethodparameter& p = Made(c.record, holder);
        EXPECT_EQ(p.GetDisplayText(), c.display);
        EXPECT_EQ(p.UnitText(), c.unitText);
        EXPECT_EQ(p.GetValueText(), c.fileText);
    }
}

TEST_F(ParameterTest, MinAndMaxTextUseTheDisplayUnit) {
    std::unique_ptr<Tmethodparameter> holder;
    // The lower limit 9.99999E-5 s is 0.0999999 ms, which the format 0.#### rounds to 0.1.
    Tmethodparameter& p =
        Made(Float("Pulse time", 0.01, 9.99999E-5, 0.4, -1, "s", "0.####"), holder);
    EXPECT_EQ(p.MinText(), "0.1");
    EXPECT_EQ(p.MaxText(), "400");
}

TEST_F(ParameterTest, FloatFromTextScalesOnlyDisplayText) {
    struct Case {
        p_parrecord record;
        std::string text;
        bool display;
        double expected;
    };
    // The same text "50" for Scanrate means 0.05 V/s as display text and 50 V/s as file text.
    // Blanks around the number, a leading plus and exponents are accepted in either form.
    const Case cases[] = {
        {Scanrate(), "50", true, 0.05},
        {Scanrate(), "50", false, 50},
        {Float("Pulse time", 0.01, 9.99999E-5, 0.4, -1, "s", "0.####"), "400", true, 0.4},
        {Float("amp", 0, 0, 1, -2, "A", ""), "15", true, 15e-6},
        {Float("f", 0, 0, 1E9, 2, "Hz", ""), "2.5", true, 2.5e6},
        {Float("E", 0, -10, 10, 0, "V", ""), " -1.5e-3 ", false, -0.0015},
        {Float("E", 0, -10, 10, 0, "V", ""), "+2E2", true, 200},
        // Display text reads as the same decimal number in base units would: dividing the
        // parsed 0.015 by 1000 gives 1.4999999999999999E-5, one step below the table's limit.
        {Float("amp", 0.01, 1.5E-5, 0.25, -1, "V", "0.0##"), "0.015", true, 1.5E-5},
        {Float("amp", 0.01, 1.5E-5, 0.25, -1, "V", "0.0##"), " 1.5e-2 ", true, 1.5E-5},
        {Float("E", 0, -1, 1, -1, "V", ""), "2.1", true, 0.0021},
        {Float("Noise", 0, -1E-7, 1E-7, -2, "A", "0.000"), "-0.1", true, -1E-7},
        {Float("I", 0, -1.1E-9, 1.1E-9, -3, "A", "0.000"), "1.1", true, 1.1E-9},
        {Float("f", 0, 0, 1E9, 1, "Hz", ""), "0.0123", true, 12.3},
        // Just above the halfway point between 1 and the next double: rounding through long
        // double first would land on the halfway point and then on 1.
        {Float("E", 0, -10, 10, 0, "V", ""), "1.00000000000000011102230246251566", false,
         1.00000000000000011102230246251566},
        {Float("E", 0, -10, 10, 0, "V", ""), "1.00000000000000011102230246251566", true,
         1.00000000000000011102230246251566},
        {Float("E", 0, -10, 10, -1, "V", ""), "1000.00000000000011102230246251566", true,
         1.00000000000000011102230246251566},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.Name + " <- " + c.text);
        std::unique_ptr<Tmethodparameter> holder;
        Tmethodparameter& p = Made(c.record, holder);
        EXPECT_TRUE(c.display ? p.SetDisplayText(c.text) : p.SetValueText(c.text));
        // Compared without tolerance, because an error of one step in the last bit can push a
        // typed limit outside its range.
        EXPECT_EQ(p.Working.Value, c.expected);
    }
}

TEST_F(ParameterTest, BadNumberTextKeepsTheValue) {
    // The point is the only decimal separator, and hexadecimal, trailing units and numbers too
    // large for a double are refused. Both setters then return false, leave the value and set
    // LastError.
    const std::string texts[] = {"abc", "1,5", "", "0x10", "1.5 V", "1e400", "--1"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::unique_ptr<Tmethodparameter> holder;
        Tmethodparameter& p = Made(Scanrate(), holder);
        EXPECT_FALSE(p.SetValueText(text));
        EXPECT_FALSE(p.SetDisplayText(text));
        EXPECT_EQ(p.Working.Value, 0.05);
        EXPECT_EQ(p.LastError, "improper input format for Scanrate");
    }
}

TEST_F(ParameterTest, DisplayTextBeyondTheDoubleRangeKeepsTheValue) {
    std::unique_ptr<Tmethodparameter> holder;
    // Prefix 4 multiplies the typed number by 1E12. 1e290 becomes 1E302 and is stored although Max
    // is 1E7: the setter converts but does not check the range.
    Tmethodparameter& p = Made(Float("f", 1000, 0, 1E7, 4, "Hz", "0.0"), holder);
    EXPECT_FALSE(p.SetDisplayText("1e300")) << "1e312 Hz does not fit a double";
    EXPECT_EQ(p.Working.Value, 1000);
    EXPECT_EQ(p.LastError, "improper input format for f");
    EXPECT_TRUE(p.SetDisplayText("1e290"));
    EXPECT_EQ(p.GetValueText(), "1E302");
}

TEST_F(ParameterTest, OtherKindsConvertText) {
    struct Case {
        p_parrecord record;
        std::string text;
        bool ok;
        std::string fileText;
    };
    // Integers are strict: no blanks, no $ notation, no decimals and nothing above 2147483647, but
    // -7 is stored despite a minimum of 5. For a Boolean any text other than exactly "true" means
    // false and still counts as accepted. Groups and curves take any text and keep none.
    const Case cases[] = {
        {Integer("N samples", 100, 5, 2048), "-7", true, "-7"},
        {Integer("N samples", 100, 5, 2048), "+12", true, "12"},
        {Integer("N samples", 100, 5, 2048), " 12", false, "100"},
        {Integer("N samples", 100, 5, 2048), "$10", false, "100"},
        {Integer("N samples", 100, 5, 2048), "1.0", false, "100"},
        {Integer("N samples", 100, 5, 2048), "2147483648", false, "100"},
        {Boolean("Thresholds", false), "true", true, "true"},
        {Boolean("Thresholds", true), "True", true, "false"},
        {Boolean("Thresholds", true), "TRUE", true, "false"},
        {Boolean("Thresholds", true), "1", true, "false"},
        {Text("Title", "Scan 1"), "a=b c", true, "a=b c"},
        {ListCount("Levels", 5, 99), "8", true, "8"},
        {ListCount("Levels", 5, 99), "x", false, "5"},
        {Group("Report", 99), "anything", true, ""},
        {Base("Curve", ParameterKind::Curve), "1;2", true, ""},
        {Base("Curves", ParameterKind::CurveList), "1;2", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.Name + " <- " + c.text);
        std::unique_ptr<Tmethodparameter> holder;
        Tmethodparameter& p = Made(c.record, holder);
        EXPECT_EQ(p.SetValueText(c.text), c.ok);
        EXPECT_EQ(p.GetValueText(), c.fileText);
        EXPECT_EQ(p.GetDisplayText(), c.fileText);
    }
}

TEST_F(ParameterTest, ListCountTextDoesNotResizeTheList) {
    std::unique_ptr<Tmethodparameter> holder;
    Tmethodparameter& p = Made(ListCount("Levels", 5, kLevelList), holder);
    auto& list = dynamic_cast<Tdynamiclistparameters&>(*p.ChildSet);
    ASSERT_EQ(list.RowCount(), 5);
    // The text sets the count of the parameter, not the cells. Code that reads such a text must
    // size the list itself, as LoadFromStream does: its line Levels=3 ends with three rows.
    EXPECT_TRUE(p.SetValueText("2"));
    EXPECT_EQ(list.RowCount(), 5);
}

TEST_F(ParameterTest, BoolTextHelpers) {
    EXPECT_EQ(BoolToText(true), "true");
    EXPECT_EQ(BoolToText(false), "false");
    EXPECT_TRUE(TextToBool("true"));
    // An exact comparison: other case, digits and trailing blanks all read as false.
    EXPECT_FALSE(TextToBool("True"));
    EXPECT_FALSE(TextToBool("1"));
    EXPECT_FALSE(TextToBool("true "));
}

TEST_F(ParameterTest, ChoiceLooksUpItsSharedList) {
    std::unique_ptr<Tmethodparameter> holder;
    Tmethodparameter& range = Made(Choice("Current Range", 3, 4), holder);
    EXPECT_EQ(range.Working.List, &ProgramChoiceLists().List(3));
    EXPECT_EQ(range.GetValueText(), "1mA");
    EXPECT_EQ(range.GetDisplayText(), "1mA");

    // Matching ignores case, like ChoiceList::IndexOf, so 100UA finds 100uA at index 5.
    EXPECT_TRUE(range.SetValueText("100UA"));
    EXPECT_EQ(range.Working.Index, 5);
    // Returns true although nothing matched, so the result does not tell whether the selection
    // changed.
    EXPECT_TRUE(range.SetValueText("7mA"));
    EXPECT_EQ(range.Working.Index, 5) << "file text not in the list keeps the selection";
    EXPECT_TRUE(range.SetDisplayText("1nA"));
    EXPECT_EQ(range.Working.Index, 10);
    EXPECT_TRUE(range.SetDisplayText("7mA"));
    EXPECT_EQ(range.Working.Index, -1) << "display text not in the list clears the selection";
    EXPECT_EQ(range.GetValueText(), "");
    EXPECT_EQ(range.GetDisplayText(), "");
}

TEST_F(ParameterTest, ChoiceFollowsRewrittenList) {
    std::unique_ptr<Tmethodparameter> holder;
    Tmethodparameter& technique = Made(Choice("Technique", 1, 2), holder);
    EXPECT_EQ(technique.GetValueText(), "True linear sweep");

    // The list shrinks to two items while the parameter still stores index 2. Only reading limits
    // the index to the last item; the stored number is left as it was.
    ProgramChoiceLists().List(1).SetText("Standard\r\nFast\r\n");
    EXPECT_EQ(technique.Working.Index, 2);
    EXPECT_EQ(technique.GetValueText(), "Fast") << "an index past the end shows the last item";
    EXPECT_EQ(technique.GetDisplayText(), "Fast");

    EXPECT_TRUE(technique.SetValueText("Average current"));
    EXPECT_EQ(technique.Working.Index, 2) << "a technique of another group is not in the list";

    // Empty text leaves no items, so there is no last item to fall back on and the text is empty.
    ProgramChoiceLists().List(1).SetText("");
    EXPECT_EQ(technique.GetValueText(), "");
}

TEST_F(ParameterTest, ChoiceWithoutListHasNoItems) {
    std::unique_ptr<Tmethodparameter> holder;
    // 26 is the first number without a choice list, so Working.List is null and each text access
    // has to cope with that.
    Tmethodparameter& p = Made(Choice("Odd", 26, 0), holder);
    EXPECT_EQ(p.Working.List, nullptr);
    EXPECT_EQ(p.GetValueText(), "");
    EXPECT_TRUE(p.SetDisplayText("Standard"));
    EXPECT_EQ(p.Working.Index, -1);
}

TEST_F(ParameterTest, CheckDisplayTextReportsRangeAndFormat) {
    struct Case {
        p_parrecord record;
        std::string text;
        bool ok;
        std::string error;
    };
    const p_parrecord pulse = Float("Pulse time", 0.01, 9.99999E-5, 0.4, -1, "s", "0.####");
    const p_parrecord estart = Float("E start", 0, -10.92267, 10.92267, 0, "V", "0.0000");
    const p_parrecord samples = Integer("N samples", 100, 5, 2048);
    const p_parrecord zero = Integer("software", 0, 0, 0);
    // Both limits belong to the range and are compared in base units: 0.001 mV/s equals the
    // minimum 1E-6 V/s and passes. Messages show the limit in the display unit and format, so
    // 10.92267 appears as 10.9227 while the exact value still decides. Kinds without a numeric
    // range accept any text.
    const Case cases[] = {
        {Scanrate(), "10000000000", true, ""},
        {Scanrate(), "10000000001", false, "Scanrate must be lower than 10000000000mV/s"},
        {Scanrate(), "0.001", true, ""},
        {Scanrate(), "0.0009", false, "Scanrate must be higher than 0.001mV/s"},
        {Scanrate(), "fast", false, "Numerical format required for Scanrate"},
        // A number beyond the range of a double is still a number, just out of range.
        {Scanrate(), "1e400", false, "Scanrate must be lower than 10000000000mV/s"},
        {Scanrate(), "-1e400", false, "Scanrate must be higher than 0.001mV/s"},
        {pulse, "400", true, ""},
        {pulse, "400.1", false, "Pulse time must be lower than 400ms"},
        {estart, "-11", false, "E start must be higher than -10.9227 V"},
        {estart, "10.92267", true, ""},
        // Limits typed as they are shown pass, whatever the prefix.
        {Float("amp", 0.01, 1.5E-5, 0.25, -1, "V", "0.0##"), "0.015", true, ""},
        {Float("amp", 0.01, 1.5E-5, 0.25, -1, "V", "0.0##"), "0.0149", false,
         "amp must be higher than 0.015mV"},
        {Float("Noise_10uA", 0, -1E-7, 1E-7, -2, "A", "0.000"), "0.100", true, ""},
        {Float("Noise_10uA", 0, -1E-7, 1E-7, -2, "A", "0.000"), "-0.100", true, ""},
        {Float("+1nA", 0, 0, 1.1E-9, -3, "A", "0.000"), "1.100", true, ""},
        {Float("ADCgain X", 0.001, 1.51E-4, 1, -1, "V", "0.0000"), "0.1510", true, ""},
        {samples, "2048", true, ""},
        {samples, "2049", false, "N samples must be lower than 2048"},
        {samples, "5", true, ""},
        {samples, "4", false, "N samples must be higher than 5"},
        {samples, "1.5", false, "Numerical format required for N samples"},
        {samples, "99999999999", false, "N samples must be lower than 2048"},
        {zero, "0", true, ""},
        {zero, "1", false, "software must be lower than 0"},
        {zero, "-1", false, "software must be higher than 0"},
        {Boolean("Thresholds", false), "no", true, ""},
        {Choice("Current Range", 3, 4), "7mA", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.Name + " <- " + c.text);
        std::unique_ptr<Tmethodparameter> holder;
        Tmethodparameter& p = Made(c.record, holder);
        EXPECT_EQ(p.CheckDisplayText(c.text), c.ok);
        EXPECT_EQ(p.LastError, c.error);
        std::unique_ptr<Tmethodparameter> fresh;
        // A second holder keeps p alive while its untouched twin is built for comparison.
        EXPECT_EQ(p.GetValueText(), Made(c.record, fresh).GetValueText()) << "value unchanged";
    }
}

TEST_F(ParameterTest, CheckLeavesTheValueAlone) {
    std::unique_ptr<Tmethodparameter> holder;
    Tmethodparameter& p = Made(Scanrate(), holder);
    // Checking only parses and compares; a valid 100 is not stored either, that takes a
    // SetDisplayText call.
    EXPECT_TRUE(p.CheckDisplayText("100"));
    EXPECT_FALSE(p.CheckDisplayText("1e20"));
    EXPECT_EQ(p.Working.Value, 0.05);
}

TEST_F(ParameterTest, ResetToDefaultRestoresTheWholeRecord) {
    std::unique_ptr<Tmethodparameter> holder;
    Tmethodparameter& p = Made(Scanrate(), holder);
    // Changes the value as well as two attributes, since the reset has to bring back the whole
    // record and not just its value.
    p.Working.Value = 3;
    p.Working.InUse = false;
    p.Working.Prefix = 0;
    p.ResetToDefault();
    EXPECT_EQ(p.Working.Value, 0.05);
    EXPECT_TRUE(p.Working.InUse);
    EXPECT_EQ(p.Working.Prefix, -1);
}

TEST_F(ParameterTest, InitMakesAFreshChildSet) {
    std::unique_ptr<Tmethodparameter> holder;
    Tmethodparameter& p = Made(Boolean("vs Eoc", false, kOcpSet), holder);
    ASSERT_NE(p.ChildSet, nullptr);
    // Marks the first child set, so that the 30 read after the second Init proves a new one was
    // made. Initialising with a record that has no child type then removes the child set
    // altogether.
    p.ChildSet->Param(1).Working.Value = 99;
    p.Init(Boolean("vs Eoc", false, kOcpSet));
    ASSERT_NE(p.ChildSet, nullptr);
    EXPECT_EQ(p.ChildSet->Param(1).Working.Value, 30);
    p.Init(Scanrate());
    EXPECT_EQ(p.ChildSet, nullptr);

    // MakeSet has no case for 79 and returns null.
    Made(Boolean("Unknown child", false, 79), holder);
    EXPECT_EQ(holder->ChildSet, nullptr) << "a set type without a class gives no child set";
}

TEST_F(ParameterTest, ListCountMakesItsRows) {
    std::unique_ptr<Tmethodparameter> holder;
    Tmethodparameter& p = Made(ListCount("Levels", 3, kLevelList), holder);
    auto& list = dynamic_cast<Tdynamiclistparameters&>(*p.ChildSet);
    EXPECT_EQ(list.ColCount(), 2);
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_FALSE(list.ExpandInline);
    EXPECT_FALSE(list.ListLayout);

    // MakeList returns an empty template for type 13. With no columns the requested three rows
    // come out as none.
    Made(ListCount("Odd", 3, 13), holder);
    auto& empty = dynamic_cast<Tdynamiclistparameters&>(*holder->ChildSet);
    EXPECT_EQ(empty.ColCount(), 0);
    EXPECT_EQ(empty.RowCount(), 0);
}

TEST_F(ParameterTest, ShortNameKeepsFortyCharacters) {
    std::unique_ptr<Tmethodparameter> holder;
    const std::string longName(45, 'x');
    EXPECT_EQ(Made(Text(longName, ""), holder).ShortName(), std::string(40, 'x'));
    // The micro sign takes two bytes in UTF-8. The limit counts characters, so 40 signs or 80
    // bytes remain; cutting at 40 bytes would leave only 20 signs.
    const std::string micro = "\xC2\xB5";
    std::string wide;
    for (int i = 0; i < 41; ++i) wide += micro;
    std::string expected;
    for (int i = 0; i < 40; ++i) expected += micro;
    EXPECT_EQ(Made(Text(wide, ""), holder).ShortName(), expected);
}

TEST_F(ParameterTest, EveryPrefixGivesItsLetterAndScale) {
    // A wrong letter or power in the prefix table shows every value of that unit wrongly; the
    // tables use only m, micro and blank, dialogs set the others at run time.
    struct Case {
        std::int32_t prefix;
        std::string unitText;
        double oneInBaseUnits;
    };
    // Prefix p scales by 10^(3p), so -2 gives 1E-6 and 4 gives 1E12. The blank of prefix 0 keeps
    // the unit text at the same width as a prefixed one.
    const Case cases[] = {
        {-6, "aA", 1e-18},
        {-5, "fA", 1e-15},
        {-4, "pA", 1e-12},
        {-3, "nA", 1e-9},
        {-2,
         "\xC2\xB5"
         "A",
         1e-6},
        {-1, "mA", 1e-3},
        {0, " A", 1},
        {1, "kA", 1e3},
        {2, "MA", 1e6},
        {3, "GA", 1e9},
        {4, "TA", 1e12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::unique_ptr<Tmethodparameter> holder;
        Tmethodparameter& p = Made(Float("I", 0, -1E20, 1E20, c.prefix, "A", "0.###"), holder);
        EXPECT_EQ(p.UnitText(), c.unitText);
        EXPECT_TRUE(p.SetDisplayText("1"));
        EXPECT_EQ(p.Working.Value, c.oneInBaseUnits);
        EXPECT_EQ(p.GetDisplayText(), "1");
    }
    std::unique_ptr<Tmethodparameter> holder;
    // The prefixes run from -6 to 4; the first number past the end raises instead of giving a
    // wrong letter.
    EXPECT_THROW(Made(Float("I", 0, 0, 1, 5, "A", ""), holder).UnitText(), platform::RangeError);
}

TEST_F(ParameterTest, UnitTextOfOtherKindsHasNoPrefix) {
    std::unique_ptr<Tmethodparameter> holder;
    p_parrecord duration = Integer("Duration", 60, 2, 65535);
    // The prefix of an Integer is ignored: neither a letter nor the blank of a Float stands before
    // the unit.
    duration.Units = "min";
    duration.Prefix = -1;
    EXPECT_EQ(Made(duration, holder).UnitText(), "min");
}

// ---- sets --------------------------------------------------------------------------------------

TEST_F(ParameterTest, IndexHoldsInUsePathsDepthFirst) {
    TableSet set(MainRows());
    set.RebuildIndex();
    // A parent comes before its children, and list cells follow row by row. I_Levels is not in use
    // and drops out together with its cells, whereas Method stays although it is not visible.
    EXPECT_THAT(Paths(set),
                ElementsAre("Method", "Technique", "Dconfig", "Mode", "Title", "vs Eoc",
                            "vs Eoc.Monitor time", "vs Eoc.Record real E", "Levels", "Levels.E[1]",
                            "Levels.time[1]", "Levels.E[2]", "Levels.time[2]", "Levels.E[3]",
                            "Levels.time[3]", "Levels.E[4]", "Levels.time[4]", "Levels.E[5]",
                            "Levels.time[5]", "Scanrate", "Data Options", "Data Options.Area",
                            "BiStat", "BiStat.E offset", "Current Range"));
    EXPECT_EQ(set.IndexOfName("Method"), 1);
    // Positions count from 1, and case is ignored. Eight entries up to "vs Eoc.Record real E",
    // then Levels and E[1], put time[1] at 11.
    EXPECT_EQ(set.IndexOfName("LEVELS.TIME[1]"), 11);
    EXPECT_EQ(set.IndexOfName("I_Levels"), -1);
    EXPECT_EQ(set.IndexOfName("Levels.E[6]"), -1);
}

TEST_F(ParameterTest, ParamByNameFindsDottedPathsAndCells) {
    TableSet set(MainRows());
    set.RebuildIndex();
    auto& levels = dynamic_cast<Tdynamiclistparameters&>(*set.Param(7).ChildSet);
    // Items takes the column first and then the row: e[2] is column 1 in row 2.
    EXPECT_EQ(&set.ParamByName("levels.e[2]"), &levels.Items(1, 2));
    EXPECT_EQ(&set.ParamByName("Levels.time[5]"), &levels.Items(2, 5));
    EXPECT_EQ(&set.ParamByName("vs eoc.monitor time"), &set.Param(6).ChildSet->Param(1));
    EXPECT_EQ(&set.ParamByName("scanrate"), &set.Param(9));
}

TEST_F(ParameterTest, UnknownPathFallsBackToTheMainTable) {
    const std::vector<p_parrecord> table = MainRows();
    ProgramParameterFramework().MainMethodTable = table;
    TableSet set({Text("Title", "x")});
    set.RebuildIndex();

    // An unknown path yields one shared scratch parameter, filled from the main table when the
    // name is found there. The next unknown look-up overwrites it, so a reference must not be kept
    // across look-ups.
    Tmethodparameter& fallback = set.ParamByName("Scanrate");
    EXPECT_EQ(&fallback, &ProgramParameterFramework().DefaultParameter());
    EXPECT_EQ(fallback.Working.Value, 0.05);
    EXPECT_EQ(fallback.GetValueText(), "0.05");
    fallback.Working.Value = 7;
    EXPECT_EQ(set.Count(), 1) << "writing to the fallback changes no set";

    // Here the scratch parameter is emptied instead of filled. Paths inside a set ignore case, but
    // names in the main table must match exactly.
    EXPECT_EQ(set.ParamByName("scanrate").Working.Name, "") << "the table match is case-sensitive";
    Tmethodparameter& unknown = set.ParamByName("No such thing");
    EXPECT_EQ(unknown.Working.Name, "");
    EXPECT_EQ(unknown.Working.Value, 0) << "no values of the previous look-up";
    EXPECT_EQ(unknown.ChildSet, nullptr);
}

TEST_F(ParameterTest, InstalledFallbackDecidesUnknownPaths) {
    TableSet set({Text("Title", "x")});
    set.RebuildIndex();
    Tmethodparameter own;
    // Asked only after the set's own index has failed, so "title" below still returns the
    // parameter of the set.
    ProgramParameterFramework().DefaultParameterHook = [&](std::string_view) -> Tmethodparameter& {
        return own;
    };
    EXPECT_EQ(&set.ParamByName("Scanrate"), &own);
    EXPECT_EQ(&set.ParamByName("title"), &set.Param(1));
    ProgramParameterFramework().DefaultParameterHook = nullptr;
    EXPECT_EQ(&set.ParamByName("Scanrate"), &ProgramParameterFramework().DefaultParameter());
}

TEST_F(ParameterTest, BuildIndexFillsTheGivenListAndLeavesTheOwnIndex) {
    TableSet set({Text("Title", "x"), NotInUse(Text("Hidden", "y")),
                  Group("Data Options", kDataOptionsSet)});
    set.RebuildIndex();
    const std::vector<std::string> own = Paths(set);
    std::int32_t changes = 0;
    set.OnChange = [&](Tmethodparameters&) { ++changes; };
    // Starts with a leftover entry to show that BuildIndex replaces the content instead of
    // appending to it.
    PathIndexList other = {{"stale", nullptr}};
    set.BuildIndex(other);
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(other.size(), 3u);
    EXPECT_EQ(other[0].Path, "Title");
    // Entries point at the live parameters, not at copies, so writing through an index changes the
    // set.
    EXPECT_EQ(other[0].Object, &set.Param(1));
    EXPECT_EQ(other[2].Path, "Data Options.Area");
    EXPECT_EQ(other[2].Object, &set.Param(3).ChildSet->Param(1));
    EXPECT_EQ(Paths(set), own);
}

TEST_F(ParameterTest, ChangeHandlerRunsBeforeTheIndexIsBuilt) {
    TableSet set(MainRows());
    // A handler that switches parameters off, as the method configurator does, must see its
    // switches in the index built by the same rebuild.
    set.OnChange = [](Tmethodparameters& s) { s.Param(9).Working.InUse = false; };
    set.RebuildIndex();
    EXPECT_EQ(set.IndexOfName("Scanrate"), -1);
}

TEST_F(ParameterTest, ExistsNeedsTheIndexAndInUse) {
    TableSet set(MainRows());
    set.RebuildIndex();
    EXPECT_TRUE(set.Exists("data options.area"));
    EXPECT_FALSE(set.Exists("I_Levels"));
    // At the top level a parameter that is not in use is missing from the index, but a child stays
    // in it. Exists therefore has to look at InUse as well as at the index.
    set.Param(6).ChildSet->Param(2).Working.InUse = false;
    set.RebuildIndex();
    EXPECT_EQ(set.IndexOfName("vs Eoc.Record real E"), 8) << "below the top, InUse is not asked";
    EXPECT_FALSE(set.Exists("vs Eoc.Record real E"));
}

TEST_F(ParameterTest, ParameterChangedKeepsDconfigInStepWithMode) {
    struct Case {
        std::int32_t mode;
        std::int32_t dconfig;
    };
    // Mode lives in bits 1 and 2 of Dconfig: mode 0 clears both, 1 sets only bit 1 and 2 sets
    // both. Bits 0 and 3 of the starting 0x000D must survive, hence 0x0009, 0x000B and 0x000F.
    const Case cases[] = {{1, 0x000B}, {2, 0x000F}, {0, 0x0009}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TableSet set(MainRows());
        set.RebuildIndex();
        set.Param(3).Working.IntValue = 0x000D;
        set.Param(4).Working.Index = c.mode;
        set.ParameterChanged("Mode");
        EXPECT_EQ(set.Param(3).Working.IntValue, c.dconfig);
    }
}

TEST_F(ParameterTest, ParameterChangedFindsModeByName) {
    std::vector<p_parrecord> rows = MainRows();
    rows[0].InUse = false;  // "Mode" now stands third in the index
    TableSet set(rows);
    set.RebuildIndex();
    ASSERT_EQ(set.IndexOfName("Mode"), 3);
    set.Param(4).Working.Index = 1;
    set.ParameterChanged("Mode");
    // Dconfig starts at 0, so mode 1 leaves only bit 1, the value 2.
    EXPECT_EQ(set.Param(3).Working.IntValue, 2);

    TableSet small({Text("Title", "x")});
    // Param grows a set that is too short, so the Mode rule has to check the layout before it
    // touches Dconfig.
    small.ParameterChanged("Mode");
    EXPECT_EQ(small.Count(), 1) << "a set without the main layout is not grown";
}

TEST_F(ParameterTest, ParameterChangedRebuildsOnlyForItsNames) {
    TableSet set(MainRows());
    int changes = 0;
    set.OnChange = [&](Tmethodparameters& sender) {
        EXPECT_EQ(&sender, &set);
        ++changes;
    };
    // Neither name triggers a rebuild: the handler stays silent and the index, never built so far,
    // stays empty.
    set.ParameterChanged("Scanrate");
    set.ParameterChanged("method");
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(set.PathIndex.empty());
    set.ParameterChanged("Technique");
    // Asks for at least one call, not an exact number, so the test does not fix how often a
    // rebuild reports.
    EXPECT_GT(changes, 0);
    EXPECT_EQ(set.IndexOfName("Technique"), 2);
}

TEST_F(ParameterTest, ValidateTextChecksThenAsksTheHandler) {
    TableSet set(MainRows());
    std::vector<std::string> asked;
    bool answer = false;
    // The range check comes first and can refuse without asking. After it passes, the answer of
    // the handler is the result, so a valid 100 is refused while answer is false.
    set.OnValidate = [&](Tmethodparameters& s, Tmethodparameter& p, std::string_view text) {
        EXPECT_EQ(&s, &set);
        asked.push_back(p.Working.Name + "=" + std::string(text));
        return answer;
    };
    Tmethodparameter& scanrate = set.Param(9);
    EXPECT_FALSE(set.ValidateText(scanrate, "1e20"));
    EXPECT_EQ(scanrate.LastError, "Scanrate must be lower than 10000000000mV/s");
    EXPECT_TRUE(asked.empty()) << "a failed range check does not reach the handler";
    EXPECT_FALSE(set.ValidateText(scanrate, "100"));
    answer = true;
    EXPECT_TRUE(set.ValidateText(scanrate, "100"));
    EXPECT_THAT(asked, ElementsAre("Scanrate=100", "Scanrate=100"));
    // Validation stores nothing, even after both checks agreed.
    EXPECT_EQ(scanrate.Working.Value, 0.05);

    set.OnValidate = nullptr;
    EXPECT_TRUE(set.ValidateText(scanrate, "100"));
}

TEST_F(ParameterTest, RebuildIndexAndTranslateTranslatesTheRebuiltSet) {
    TableSet set(MainRows());
    std::vector<std::int32_t> seen;
    set.RebuildIndexAndTranslate();  // no translator: skipped
    // Switched off after the first rebuild, so the translator finds -1 only if the index was
    // rebuilt before it was called. The single entry in seen also shows one call per rebuild.
    set.Param(9).Working.InUse = false;
    ProgramParameterFramework().ActiveChannelTranslator = [&](Tmethodparameters& s) {
        EXPECT_EQ(&s, &set);
        seen.push_back(s.IndexOfName("Scanrate"));
    };
    set.RebuildIndexAndTranslate();
    EXPECT_THAT(seen, ElementsAre(-1));
}

TEST_F(ParameterTest, ListAsTextIncludesChildrenOfFalseBooleans) {
    TableSet set(MainRows());
    // Rows is the number written as Levels=1, while SetCount sizes the cells. Setting only one of
    // them would make the text disagree with the rows listed below it.
    set.Param(7).Working.Rows = 1;
    dynamic_cast<Tdynamiclistparameters&>(*set.Param(7).ChildSet).SetCount(1);
    // Replaces the bare paths in PathIndex by path=value lines. Children are listed whatever their
    // Boolean parent says, which is where this differs from SaveToStream.
    set.ListAsText();
    EXPECT_THAT(
        Paths(set),
        ElementsAre("Method=CyclicVoltammetry", "Technique=Standard", "Dconfig=0", "Mode=Standard",
                    "Title=Scan 1", "vs Eoc=false", "vs Eoc.Monitor time=30",
                    "vs Eoc.Record real E=false", "Levels=1", "Levels.E[1]=0", "Levels.time[1]=0.1",
                    "Scanrate=0.05", "Data Options=", "Data Options.Area=1", "BiStat=false",
                    "BiStat.E offset=0", "Current Range=1mA"));
}

TEST_F(ParameterTest, SaveToStreamLeavesOutChildrenOfFalseBooleans) {
    TableSet set(MainRows());
    set.Param(7).Working.Rows = 1;
    dynamic_cast<Tdynamiclistparameters&>(*set.Param(7).ChildSet).SetCount(1);
    // One Boolean is true and the other false: the children of vs Eoc are written, while BiStat.E
    // offset is left out.
    set.Param(6).Working.Flag = true;
    // Longer than the 280 characters written, so text that was only overwritten in place would
    // leave # signs at the end.
    std::string stream(400, '#');
    set.SaveToStream(stream);
    const std::string text =
        "Method=CyclicVoltammetry\r\nTechnique=Standard\r\nDconfig=0\r\nMode=Standard\r\n"
        "Title=Scan 1\r\nvs Eoc=true\r\nvs Eoc.Monitor time=30\r\nvs Eoc.Record real E=false\r\n"
        "Levels=1\r\nLevels.E[1]=0\r\nLevels.time[1]=0.1\r\nScanrate=0.05\r\nData Options=\r\n"
        "Data Options.Area=1\r\nBiStat=false\r\nCurrent Range=1mA\r\n";
    EXPECT_EQ(stream, text) << "an old longer text leaves no tail behind";
    // The index still holds BiStat.E offset as entry 16, so Current Range is entry 17 although
    // only 16 lines are written.
    EXPECT_EQ(set.IndexOfName("Current Range"), 17) << "the path index is rebuilt first";

    // The old line must vanish: SaveToStrings replaces the content.
    std::vector<std::string> lines{"old"};
    set.SaveToStrings(lines);
    EXPECT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines.front(), "Method=CyclicVoltammetry");
    EXPECT_EQ(lines.back(), "Current Range=1mA");
}

TEST_F(ParameterTest, LoadFromStreamReadsInWriterOrder) {
    TableSet set(MainRows());
    set.Param(11).Working.Flag = true;  // BiStat, absent from the text below
    set.Param(6).ChildSet->Param(1).Working.Value = 12;
    // Mixes LF, CR and CR LF as line ends and has no Dconfig line. A line is split at its first
    // equals sign, so the title is a=b, and names match in any case. The null character ends the
    // text, so the second Title is never read.
    const std::string text =
        "Method=Impedance\nTechnique=Standard\rMode=HiSpeed\r\nTitle=a=b\r\nvs Eoc=false\r\n"
        "Levels=3\r\nLevels.E[1]=0.5\r\nLevels.time[1]=2\r\nLevels.E[2]=-0.5\r\n"
        "Levels.time[2]=3\r\nLevels.E[3]=1\r\nLevels.time[3]=4\r\nSCANRATE=1E-6\r\n"
        "Data Options=\r\nData Options.Area=0.25\r\nCurrent Range=10nA\r\n" +
        std::string(1, '\0') + "Title=after the end\r\n";
    set.LoadFromStream(text);
    auto& levels = dynamic_cast<Tdynamiclistparameters&>(*set.Param(7).ChildSet);
    EXPECT_EQ(set.Param(1).Working.Index, 4);
    EXPECT_EQ(set.Param(4).Working.Index, 1);
    EXPECT_EQ(set.Param(3).Working.IntValue, 0) << "missing line keeps the value";
    EXPECT_EQ(set.Param(5).Working.Text, "a=b");
    EXPECT_EQ(set.Param(6).ChildSet->Param(1).Working.Value, 12) << "no line for the child";
    // The count line resized the list from five rows to three before the cell lines were read.
    EXPECT_EQ(levels.RowCount(), 3);
    EXPECT_EQ(levels.Items(1, 2).Working.Value, -0.5);
    EXPECT_EQ(levels.Items(2, 3).Working.Value, 4);
    EXPECT_EQ(set.Param(9).Working.Value, 1E-6);
    EXPECT_EQ(set.Param(10).ChildSet->Param(1).Working.Value, 0.25);
    // BiStat is the exception to the rule that a parameter without a line keeps its value, seen
    // above for Dconfig.
    EXPECT_FALSE(set.Param(11).Working.Flag) << "a missing BiStat line resets BiStat";
    EXPECT_EQ(set.Param(12).GetValueText(), "10nA");
    // Levels is entry 9 and each row adds two, so E[3] is 9 + 2 * 2 + 1 = 14. The index was
    // rebuilt for the new row count after reading.
    EXPECT_EQ(set.IndexOfName("Levels.E[3]"), 14);
    EXPECT_EQ(set.IndexOfName("Levels.E[4]"), -1);
}

TEST_F(ParameterTest, UnknownLineStopsSequentialReading) {
    TableSet set(MainRows());
    // The reader compares each parameter with the line at its cursor and moves on only after a
    // match. No parameter is called Colour, so the cursor stays there and Dconfig, Mode and Title
    // keep their values.
    set.LoadFromStream(
        "Method=Impedance\r\nTechnique=Standard\r\nColour=red\r\nDconfig=5\r\n"
        "Mode=HiSpeed\r\nTitle=new\r\n");
    EXPECT_EQ(set.Param(1).Working.Index, 4);
    EXPECT_EQ(set.Param(3).Working.IntValue, 0);
    EXPECT_EQ(set.Param(4).Working.Index, 0);
    EXPECT_EQ(set.Param(5).Working.Text, "Scan 1");
}

TEST_F(ParameterTest, MethodHookRunsBetweenMethodAndTechnique) {
    TableSet set(MainRows());
    std::vector<std::string> events;
    // Rewrites list 1 as soon as Method is known, so that the Technique line is looked up in the
    // list of its own method. A later call would resolve the text against the previous list.
    ProgramParameterFramework().MethodChangedHook = [&](std::uint8_t group) {
        events.push_back("hook " + std::to_string(group));
        ProgramChoiceLists().List(1).SetText("Potentiostatic\r\nGalvanostatic\r\n");
    };
    set.OnMethodChanged = [&](std::uint8_t) { events.push_back("set event"); };
    set.OnChange = [&](Tmethodparameters&) { events.push_back("change"); };
    set.LoadFromStream("Method=Impedance\r\nTechnique=Galvanostatic\r\n");
    EXPECT_EQ(set.Param(2).Working.Index, 1);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), "hook 4");
    EXPECT_EQ(std::count(events.begin(), events.end(), "hook 4"), 1);
    // Reading a stream calls the framework hook and leaves OnMethodChanged of the set alone;
    // AssignByName uses that event instead.
    EXPECT_EQ(std::count(events.begin(), events.end(), "set event"), 0);
    EXPECT_EQ(events.back(), "change");
}

TEST_F(ParameterTest, MethodEventsNeedAChoiceSelection) {
    int calls = 0;
    ProgramParameterFramework().MethodChangedHook = [&](std::uint8_t) { ++calls; };
    // The method event belongs to the first parameter, and only when it is a Choice with a
    // selection. A Text in first place never raises it, and neither does index -1, which an
    // unknown text leaves as it was.
    TableSet notChoice({Text("Title", "x"), Scanrate()});
    notChoice.LoadFromStream("Title=y\r\nScanrate=1\r\n");
    EXPECT_EQ(notChoice.Param(2).Working.Value, 1);
    TableSet noSelection({Choice("Method", 0, -1)});
    noSelection.LoadFromStream("Method=unknown\r\n");
    EXPECT_EQ(calls, 0);
    TableSet method({Choice("Method", 0, 0), Text("Title", "x")});
    // No line for Method, yet the event must run: the following parameters depend on the lists of
    // the current method.
    method.LoadFromStream("Title=y\r\n");
    EXPECT_EQ(calls, 1) << "called after the first parameter even when its line is missing";
}

TEST_F(ParameterTest, ByNameReadingTakesLinesInAnyOrder) {
    TableSet set({Choice("Method", 0, 0), Text("Title", ""), Scanrate()});
    std::vector<std::uint8_t> methods;
    // The lines stand out of table order, and Colour names no parameter of the set.
    set.SetPathIndexLines("Scanrate=2\r\nMethod=Corrosion\r\nTITLE=t\r\nColour=red\r\n");
    Tmethodparameters::ReadOptions options;
    // Searches all lines for each parameter instead of following a cursor, so neither the order
    // nor an unknown line stops the reading.
    options.lookup = LineLookup::ByName;
    options.onMethodRead = [&](std::uint8_t group) { methods.push_back(group); };
    set.ReadParameterLines(options);
    EXPECT_EQ(set.Param(1).Working.Index, 5);
    EXPECT_EQ(set.Param(2).Working.Text, "t");
    EXPECT_EQ(set.Param(3).Working.Value, 2) << "a line before the cursor is still read";
    EXPECT_THAT(methods, ElementsAre(5));
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].text, "fout ...");
}

TEST_F(ParameterTest, AssignCopiesWhatTheSourceWrites) {
    TableSet source(MainRows());
    TableSet target(MainRows());
    int sourceChanges = 0;
    source.OnChange = [&](Tmethodparameters&) { ++sourceChanges; };
    source.Param(9).Working.Value = 0.123;
    source.Param(5).Working.Text = "copied";
    // Assign goes through the lines that the source would write. A parameter not in use has no
    // line, so the target keeps its own 5 and not the 77 of the source.
    source.Param(3).Working.InUse = false;  // not written, so not copied
    source.Param(3).Working.IntValue = 77;
    target.Param(3).Working.IntValue = 5;
    dynamic_cast<Tdynamiclistparameters&>(*source.Param(7).ChildSet).Items(1, 2).Working.Value = 2;

    target.Assign(source);
    EXPECT_EQ(target.Param(9).Working.Value, 0.123);
    EXPECT_EQ(target.Param(5).Working.Text, "copied");
    EXPECT_EQ(target.Param(3).Working.IntValue, 5);
    EXPECT_EQ(target.ParamByName("Levels.E[2]").Working.Value, 2);
    // One less than the usual 20, because Dconfig is no longer indexed.
    EXPECT_EQ(source.IndexOfName("Scanrate"), 19) << "the source's index is rebuilt";

    // Cleared so that only the rebuild of the target below is counted, not calls made while
    // assigning.
    sourceChanges = 0;
    target.RebuildIndex();
    EXPECT_GT(sourceChanges, 0) << "the target took over the source's OnChange";
}

TEST_F(ParameterTest, AssignByNameCopiesExactlyAndFiresMethodEvent) {
    TableSet source(MainRows());
    TableSet target(MainRows());
    source.Param(1).Working.Index = 4;
    // Average current, item 1 in the original list. Values travel as text, so after the event has
    // replaced the list the same text is found at index 0.
    source.Param(2).Working.Index = 1;
    source.Param(9).Working.Value = 0.05;
    target.Param(9).Working.Value = 1;
    // Copied although vs Eoc is false, because copying by name includes children that SaveToStream
    // would leave out.
    source.Param(6).ChildSet->Param(1).Working.Value = 45;  // child of a false boolean
    std::vector<std::string> events;
    target.OnMethodChanged = [&](std::uint8_t group) {
        events.push_back("method " + std::to_string(group));
        ProgramChoiceLists().List(1).SetText("Average current\r\nPotentiostatic\r\n");
    };
    target.OnChange = [&](Tmethodparameters&) { events.push_back("change"); };

    target.AssignByName(source);
    EXPECT_EQ(target.Param(9).Working.Value, 0.05);
    EXPECT_EQ(target.Param(2).Working.Index, 0)
        << "Technique is resolved against the list the method event left";
    EXPECT_EQ(target.Param(6).ChildSet->Param(1).Working.Value, 45);
    // An ASSERT, since front and back of an empty vector are undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "method 4");
    EXPECT_EQ(events.back(), "change");
    EXPECT_EQ(target.IndexOfName("Scanrate"), 20);
    EXPECT_EQ(source.IndexOfName("Scanrate"), 20) << "the source's index is restored";
    // A bare path and not Method=..., so the lines used for copying are gone from the source's
    // index.
    EXPECT_EQ(source.PathIndex.front().Path, "Method");
}

TEST_F(ParameterTest, AssignByNameSkipsParametersTheSourceLacks) {
    TableSet source({Choice("Method", 0, 2), Text("Title", "from source"), Scanrate()});
    // Extra has no counterpart in the source. It keeps its 3, and the parameters behind it are
    // still found by name.
    TableSet target(
        {Choice("Method", 0, 0), Integer("Extra", 3, 0, 9), Text("Title", ""), Scanrate()});
    source.Param(3).Working.Value = 0.5;
    target.AssignByName(source);
    EXPECT_EQ(target.Param(1).Working.Index, 2);
    EXPECT_EQ(target.Param(2).Working.IntValue, 3);
    EXPECT_EQ(target.Param(3).Working.Text, "from source");
    EXPECT_EQ(target.Param(4).Working.Value, 0.5);
}

TEST_F(ParameterTest, AssignByNameFromItselfKeepsTheValues) {
    TableSet set(MainRows());
    set.Param(11).Working.Flag = true;
    set.Param(9).Working.Value = 0.25;
    // Source and target share one index here: it is filled with lines, read back and then
    // restored, and no value may be lost on the way.
    set.AssignByName(set);
    EXPECT_TRUE(set.Param(11).Working.Flag);
    EXPECT_EQ(set.Param(9).Working.Value, 0.25);
    EXPECT_EQ(set.IndexOfName("Scanrate"), 20);
}

// ---- dynamic lists -------------------------------------------------------------------------

class DynamicListTest : public ParameterTest {
protected:
    void SetUp() override {
        // The base class must run first, because list templates with child sets need the factory
        // it installs.
        ParameterTest::SetUp();
        list_ = MakeList(kLevelList);
    }
    std::vector<std::string> CellTexts() {
        std::vector<std::string> texts;
        // Walks the flat cell sequence, which runs row by row through all columns.
        for (std::int32_t i = 1; i <= list_->Count(); ++i)
            texts.push_back(list_->Param(i).Working.Name + "=" + list_->Param(i).GetValueText());
        return texts;
    }
    void Fill(std::int32_t rows) {
        // Sized first, because Items past the end reports a message and grows the list. The values
        // r and 10 * r then show which original row a cell came from after an insert or delete.
        list_->SetCount(rows);
        for (std::int32_t r = 1; r <= rows; ++r) {
            list_->Items(1, r).Working.Value = r;
            list_->Items(2, r).Working.Value = 10 * r;
        }
    }
    std::unique_ptr<Tdynamiclistparameters> list_;
};

TEST_F(DynamicListTest, NewRowsTakeTheTemplateValues) {
    // New rows copy the current value of the template, 7, and not its default of 0.1.
    list_->Template.GetParameter(2).Working.Value = 7;
    list_->SetCount(2);
    EXPECT_EQ(list_->RowCount(), 2);
    EXPECT_THAT(CellTexts(), ElementsAre("E[1]=0", "time[1]=7", "E[2]=0", "time[2]=7"));
    EXPECT_EQ(list_->Items(2, 2).Working.Max, 1000);
}

TEST_F(DynamicListTest, CutRowsComeBackWithTheirDefaults) {
    Fill(5);
    Tmethodparameter* row4 = &list_->Items(1, 4);
    list_->SetCount(3);
    EXPECT_EQ(list_->RowCount(), 3);
    // Five rows of two cells. Shrinking lowers the count but keeps the parameters, so growing
    // again hands back the same objects with their values reset.
    EXPECT_EQ(list_->Parameters.Capacity(), 10) << "cut cells stay allocated";
    list_->SetCount(5);
    EXPECT_EQ(&list_->Items(1, 4), row4) << "spare cells are reused";
    EXPECT_THAT(CellTexts(),
                ElementsAre("E[1]=1", "time[1]=10", "E[2]=2", "time[2]=20", "E[3]=3", "time[3]=30",
                            "E[4]=0", "time[4]=0.1", "E[5]=0", "time[5]=0.1"));
}

TEST_F(DynamicListTest, SpareCellsResetTheirChildSets) {
    list_ = MakeList(kStageList);
    list_->SetCount(2);
    // Changes a value below a cell; resetting only the cell itself would let the 99 come back with
    // the reused row.
    list_->Items(2, 2).ChildSet->Param(1).Working.Value = 99;
    list_->Items(1, 2).Working.Index = 3;
    list_->SetCount(1);
    list_->SetCount(2);
    EXPECT_EQ(list_->Items(1, 2).Working.Index, 0);
    ASSERT_NE(list_->Items(2, 2).ChildSet, nullptr);
    EXPECT_EQ(list_->Items(2, 2).ChildSet->Param(1).Working.Value, 10);
    EXPECT_EQ(list_->Items(2, 2).Working.Name, "Properties[2]");
}

TEST_F(DynamicListTest, InsertRowOpensARowWithTemplateValues) {
    Fill(3);
    // Existing rows move down with their values and take new numbers in their names, so the former
    // E[1] becomes E[2].
    list_->InsertRow(1);
    EXPECT_EQ(list_->RowCount(), 4);
    EXPECT_THAT(CellTexts(), ElementsAre("E[1]=0", "time[1]=0.1", "E[2]=1", "time[2]=10", "E[3]=2",
                                         "time[3]=20", "E[4]=3", "time[4]=30"));
    // The index of the list itself has no parent prefix. Row 4, column 1 is cell (4 - 1) * 2 + 1 =
    // 7.
    EXPECT_EQ(list_->IndexOfName("E[4]"), 7);
    // One past the last of four rows is allowed and appends.
    list_->InsertRow(5);
    EXPECT_EQ(list_->Items(1, 5).GetValueText(), "0");
    EXPECT_EQ(list_->Items(2, 4).GetValueText(), "30");
}

TEST_F(DynamicListTest, DeleteRowRenamesAndReindexes) {
    Fill(4);
    // Kept to follow the object: deleting moves it behind the used cells, where the next SetCount
    // finds it and resets its value.
    Tmethodparameter* deleted = &list_->Items(1, 2);
    int changes = 0;
    list_->OnChange = [&](Tmethodparameters&) { ++changes; };
    list_->DeleteRow(2);
    EXPECT_GT(changes, 0);
    EXPECT_THAT(CellTexts(), ElementsAre("E[1]=1", "time[1]=10", "E[2]=3", "time[2]=30", "E[3]=4",
                                         "time[3]=40"));
    EXPECT_EQ(list_->IndexOfName("E[4]"), -1);
    EXPECT_EQ(list_->IndexOfName("time[3]"), 6);
    list_->SetCount(4);
    EXPECT_EQ(&list_->Items(1, 4), deleted) << "the deleted cell is the next spare";
    EXPECT_EQ(list_->Items(1, 4).GetValueText(), "0");
}

TEST_F(DynamicListTest, RowOperationsOutsideTheListRaiseBeforeChanging) {
    Fill(3);
    // With three rows, inserting is allowed at 1 to 4 and deleting at 1 to 3. The check has to
    // come before the first cell is touched, or a row of two cells could be left half changed.
    EXPECT_THAT([&] { list_->InsertRow(0); },
                ThrowsMessage<EztlistError>(StrEq("objectlist :invalid insertion item")));
    EXPECT_THAT([&] { list_->InsertRow(5); },
                ThrowsMessage<EztlistError>(StrEq("objectlist :invalid insertion item")));
    EXPECT_THAT([&] { list_->DeleteRow(4); },
                ThrowsMessage<EztlistError>(StrEq("objectlist :cannot delete item")));
    EXPECT_THAT([&] { list_->DeleteRow(0); },
                ThrowsMessage<EztlistError>(StrEq("objectlist :cannot delete item")));
    EXPECT_EQ(list_->RowCount(), 3);
    EXPECT_EQ(list_->Items(1, 3).GetValueText(), "3");
}

TEST_F(DynamicListTest, ItemsPastTheEndReportAndGrow) {
    Fill(2);
    // Row 4, column 1 is cell 7 of a list holding four. The sink gets a message and the list grows
    // to exactly that cell, which leaves an incomplete last row.
    Tmethodparameter& cell = list_->Items(1, 4);
    EXPECT_EQ(list_->Count(), 7);
    EXPECT_EQ(cell.Working.Name, "") << "a grown cell is empty";
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].text, "index out bounds 7");

    ProgramParameterFramework().MessageSink = nullptr;
    list_->Items(1, 5);  // no sink: nothing shown, no failure
    EXPECT_EQ(list_->Count(), 9);
}

TEST_F(DynamicListTest, CellNumbersBeyondAnyListRaise) {
    Fill(2);
    const std::int32_t maxRow = std::numeric_limits<std::int32_t>::max();
    // The cell number (2147483647 - 1) * 2 + 1 = 4294967293 does not fit 32 bits. It must be
    // computed in a wider type, or it would wrap into a plausible index.
    EXPECT_THAT([&] { list_->Items(1, maxRow); },
                ThrowsMessage<EztlistError>(StrEq("objectlist :illegal count")));
    ASSERT_EQ(sink_.Messages().size(), 1u);
    EXPECT_EQ(sink_.Messages()[0].text, "index out bounds 4294967293");
    // A position below the first cell is reported as index 0.
    EXPECT_THAT([&] { list_->Items(1, -maxRow); },
                ThrowsMessage<EztlistError>(StrEq("list index 0 out of bounds")));
    // Both calls failed without growing the list.
    EXPECT_EQ(list_->Count(), 4);
}

TEST_F(DynamicListTest, EmptyTemplateHasNoRows) {
    Tdynamiclistparameters empty;
    empty.SetCount(3);
    // The row count of a list without columns is defined as 0, since cells cannot be divided by
    // zero columns.
    EXPECT_EQ(empty.ColCount(), 0);
    EXPECT_EQ(empty.RowCount(), 0);
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(ParameterTest, NewSetsStartEmptyWithoutHandlers) {
    // Subclasses set the layout flags themselves; a base or list set that started with them on
    // would be listed inline in the grid.
    Tmethodparameters set;
    Tdynamiclistparameters list;
    for (Tmethodparameters* s : {&set, static_cast<Tmethodparameters*>(&list)}) {
        EXPECT_EQ(s->Count(), 0);
        EXPECT_TRUE(s->PathIndex.empty());
        EXPECT_FALSE(s->ExpandInline);
        EXPECT_FALSE(s->ListLayout);
        EXPECT_EQ(s->FileVersion, 0);
        // An empty std::function converts to false, so code that raises these events can test them
        // before calling.
        EXPECT_FALSE(s->OnRefresh);
        EXPECT_FALSE(s->OnChange);
        EXPECT_FALSE(s->OnMethodChanged);
        EXPECT_FALSE(s->OnValidate);
    }
    EXPECT_EQ(list.Template.Count(), 0);
}

TEST_F(ParameterTest, ParamGrowsTheListWithEmptyParameters) {
    TableSet set({Text("Title", "x")});
    // Growing through Param gives blank parameters at 2 and 3. Code that only wants to look must
    // therefore compare with Count first.
    Tmethodparameter& third = set.Param(3);
    EXPECT_EQ(set.Count(), 3);
    EXPECT_EQ(third.Working.Name, "");
    EXPECT_EQ(&set.Items(99, 3), &third) << "the base set ignores the column";
}

}  // namespace
