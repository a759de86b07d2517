#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parameters/data_option_rules.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "parameters/pulse_builder_rules.h"
#include "parameters/report_text.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

TEST(ReferenceOffset, ConvertsBetweenReferenceElectrodes) {
    struct Case {
        int base;
        int actual;
        long double offset;
    };
    const Case cases[] = {
        {0, 3, -0.1988L},                    // NHE from Ag/AgCl sat KCl
        {3, 1, -0.0424L},                    // Ag/AgCl sat KCl from Hg/Hg2Cl2 sat KCl
        {6, 0, 0.64L},                       // Hg/HgSO4 sat K2SO4 from NHE
        {8, 8, 0},        {-1, 7, -0.682L},  // no selection counts as NHE
        {9, 2, -0.2801L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.base << " " << c.actual);
        // The table's values have four places; the difference is exact to far below that.
        EXPECT_NEAR(static_cast<double>(ReferenceOffset(c.base, c.actual)),
                    static_cast<double>(c.offset), 1e-15);
    }
}

// The dialog stores without range checks, so each field may not offer more than its
// parameter allows (a negative area would turn every current density round).
using DataOptionFields = parameter_test::ProgramStateTest;

TEST_F(DataOptionFields, StayWithinTheirParameters) {
    InstallParameterSetFactories(ProgramParameterFramework());
    TdataOptionparameters options;
    options.RebuildIndex();
    for (const DataOptionEditLimits& field : kDataOptionEdits) {
        SCOPED_TRACE(std::string(field.Parameter));
        ASSERT_TRUE(options.Exists(field.Parameter));
        const p_parrecord& parameter = options.ParamByName(field.Parameter).Working;
        EXPECT_GE(static_cast<double>(field.Min), parameter.Min);
        EXPECT_LE(static_cast<double>(field.Max), parameter.Max);
        EXPECT_LT(field.Min, field.Max);
    }
}

TEST(PulseDurationMessages, ReportEachSumAboveItsLimit) {
    const std::string levels = "Error: total duration Levels must be < 600ms";
    const std::string total = "Error: total duration must be < 2.5s";
    struct Case {
        std::vector<double> periods;
        double delay;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {{160, 160, 160, 160}, 100, {levels}},  // 640 ms of levels
        {{150, 150, 150, 150}, 1950, {total}},  // exactly 600 ms, 2550 ms in all
        {{150, 150, 150, 150}, 1900, {}},       // both exactly at their limits
        {{200, 200, 200, 1}, 1900, {levels, total}},
        {{}, 2600, {total}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        EXPECT_EQ(PulseDurationMessages(c.periods, c.delay), c.messages);
    }
}

TEST(ReportText, LineBreaksAreEscapedAndShownAsPairs) {
    EXPECT_EQ(StoredReportText("a\r\nb"),
              "a\x1C\x1E"
              "b");
    EXPECT_EQ(ReportTextForDisplay("a\x1C\x1E"
                                   "b"),
              "a\r\nb");
    EXPECT_EQ(StoredReportText(ReportTextForDisplay("a\x1C\x1E"
                                                    "b")),
              "a\x1C\x1E"
              "b");
    struct Case {
        std::string stored;
        std::string shown;
    };
    const Case cases[] = {
        {"", ""},
        {"one line", "one line"},
        {"a\x1E"
         "b",
         "a\r\nb"},  // lone LF
        {"a\x1C"
         "b",
         "a\r\nb"},  // lone CR
        {"a\x1E\x1C"
         "b",
         "a\r\n\r\nb"},  // LF CR is two breaks
        {"\x1C\x1E\x1C", "\r\n\r\n"},
        {"end\x1C\x1E", "end\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(ReportTextForDisplay(c.stored), c.shown);
    }
    EXPECT_EQ(NormalizeLineBreaks("x\ry\nz\r\n"), "x\r\ny\r\nz\r\n");
}

}  // namespace
