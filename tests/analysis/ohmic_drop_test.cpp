/*
 * Checks that CorrectOhmicDrop rewrites column 1 of a line in place as potential minus current
 * times resistance, taking the current from column 2. The other columns must stay as they were,
 * and a correction that overflows must leave the potentials unchanged too.
 */
#include "analysis/ohmic_drop.h"

#include <gmock/gmock.h>

#include <vector>

#include "graph/z_data.h"
#include "platform/checked_math.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAreArray;
using Values = std::vector<long double>;

TEST(OhmicDrop, SubtractsTheDropFromEveryPotential) {
    struct Case {
        const char* name;
        long double resistance;
        Values expected;
    };
    // Points (1.0 V, 10 mA), (1.0 V, -10 mA), (-0.5 V, 0 A).
    const Case cases[] = {
        {"no resistance", 0, {1.0L, 1.0L, -0.5L}},
        {"10 ohm", 10, {1.0L - 0.01L * 10, 1.0L + 0.01L * 10, -0.5L}},
        {"negative resistance", -2, {1.0L + 0.02L, 1.0L - 0.02L, -0.5L}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the correction works in place and would otherwise add
        // up. At 10 ohm the rows become 0.9, 1.1 and -0.5 V.
        auto line = MakeLine({1.0L, 1.0L, -0.5L}, {0.01L, -0.01L, 0.0L}, {1, 2, 3});
        CorrectOhmicDrop(*line, c.resistance);
        const Values x = Column(*line, 1);
        for (std::size_t p = 0; p < x.size(); ++p)
            EXPECT_NEAR(static_cast<double>(x[p]), static_cast<double>(c.expected[p]), 1e-15) << p;
        EXPECT_THAT(Column(*line, 2), ElementsAreArray(Values{0.01L, -0.01L, 0.0L}));
        EXPECT_THAT(Column(*line, 3), ElementsAreArray(Values{1, 2, 3}));
    }
    // The dialog's field.
    EXPECT_EQ(kOhmicDropResistanceStart, 1.0L);
    EXPECT_EQ(kOhmicDropResistanceMin, -2.0L);
    EXPECT_EQ(kOhmicDropResistanceMax, 1e8L);
}

TEST(OhmicDrop, KeepsThePotentialsWhenACorrectionOverflows) {
    // Row 1 alone gives a finite 1 - 5e7; row 2 needs 1e4938, beyond the extended range of about
    // 1.2e4932. Writing row by row would therefore alter row 1 before the throw.
    auto line = MakeLine({1.0L, 2.0L}, {0.5L, -1e4930L});
    EXPECT_THROW(CorrectOhmicDrop(*line, 1e8L), EMathError);
    EXPECT_THAT(Column(*line, 1), ElementsAreArray(Values{1.0L, 2.0L}));
}

}  // namespace
