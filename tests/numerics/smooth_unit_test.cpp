#include "numerics/smooth_unit.h"

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "graph/z_data.h"
#include "platform/errors.h"
#include "tests/analysis/line_test_support.h"

namespace {

using analysis_test::MakeLine;
using graph_test::Column;
using testing::ElementsAreArray;
using Values = std::vector<long double>;

Values Rows(std::int32_t n) {
    Values x;
    for (std::int32_t r = 1; r <= n; ++r) x.push_back(r);
    return x;
}

class SmoothUnit : public testing::Test {
protected:
    void TearDown() override { SmoothingLevel::Program().Reset(); }
};

// Worked by hand from the rule: a point above (or at or below) both neighbour means by more
// than the spread of the neighbour pairs becomes the mean of the two means.
TEST(RemoveSpikesRange, CorrectsWorkedExamples) {
    struct Case {
        const char* name;
        Values y;
        Values expected;
    };
    const Case cases[] = {
        {"positive spike", {0, 0, 0, 10, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {"negative spike", {0, 0, 0, -10, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
        {"ramp", {1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7}},
        {"constant", {3, 3, 3, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3, 3}},
        // The last low row lies at both neighbour means or below them and is pulled halfway.
        {"step up late", {0, 0, 0, 10, 10, 10, 10}, {0, 0, 5, 10, 10, 10, 10}},
        {"step up early", {0, 0, 10, 10, 10, 10, 10, 10}, {0, 0, 10, 10, 10, 10, 10, 10}},
        // Corrections feed forward into the tests of later rows.
        {"wide pulse", {0, 0, 0, 10, 10, 0, 0, 0}, {0, 0, 5, 10, 3.75, 3.4375, 0, 0}},
        // |2v - mL - mR| equal to the spread is no spike; five rows test only row 3.
        {"excess equals spread", {0, 2, 3, 2, 0}, {0, 2, 3, 2, 0}},
        {"five rows", {0, 0, 9, 0, 0}, {0, 0, 0, 0, 0}},
        {"four rows", {0, 0, 9, 0}, {0, 0, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto line = MakeLine(Rows(static_cast<std::int32_t>(c.y.size())), c.y);
        RemoveSpikesRange(1, line->Count(), *line);
        EXPECT_THAT(Column(*line, 2), ElementsAreArray(c.expected));
    }
}

TEST(RemoveSpikesRange, TouchesOnlyTheRowsBetweenItsEnds) {
    auto line = MakeLine(Rows(11), {9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9});
    RemoveSpikesRange(4, 8, *line);  // tests row 6 only
    EXPECT_THAT(Column(*line, 2), ElementsAreArray(Values{9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}));

    auto shortRange = MakeLine(Rows(11), {9, 0, 0, 0, 0, 9, 0, 0, 0, 0, 9});
    RemoveSpikesRange(4, 7, *shortRange);
    EXPECT_EQ(shortRange->Get(2, 6), 9.0L);
}

TEST(RemoveSpikes, CleansYAndXButNeitherEndPair) {
    auto line = MakeLine({1, 2, 3, 40, 5, 6, 7}, {0, 0, 0, 10, 0, 0, 0}, {7, 7, 7, 7, 7, 7, 7});
    RemoveSpikes(*line);
    EXPECT_THAT(Column(*line, 1), ElementsAreArray(Values{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_THAT(Column(*line, 2), ElementsAreArray(Values{0, 0, 0, 0, 0, 0, 0}));
    EXPECT_THAT(Column(*line, 3), ElementsAreArray(Values{7, 7, 7, 7, 7, 7, 7}));

    // Spikes in the first and last rows cannot be tested.
    auto ends = MakeLine({1, 2, 3, 4, 5, 6, 7}, {9, 0, 0, 0, 0, 0, 9});
    RemoveSpikes(*ends);
    EXPECT_THAT(Column(*ends, 2), ElementsAreArray(Values{9, 0, 0, 0, 0, 0, 9}));

    auto four = MakeLine({1, 20, 3, 4}, {0, 10, 0, 0});
    RemoveSpikes(*four);
    EXPECT_THAT(Column(*four, 1), ElementsAreArray(Values{1, 20, 3, 4}));
    EXPECT_THAT(Column(*four, 2), ElementsAreArray(Values{0, 10, 0, 0}));
}

// The 11-point quadratic weights are (-36, 9, 44, 69, 84, 89, 84, 69, 44, 9, -36) / 429, and a
// quadratic passes unchanged, so y = r^2 plus impulses of 429 shows every weight it meets.
TEST(SmoothY, SmoothsOnlyRowsWithAFullWindow) {
    Values y;
    for (int r = 1; r <= 12; ++r) y.push_back(static_cast<long double>(r) * r);
    y[0] += 429;
    y[5] += 429;
    auto line = MakeLine(Rows(12), y);
    SmoothY(*line, 2);
    const Values smoothed = Column(*line, 2);
    const Values kept = {430, 4, 9, 16, 25};
    for (std::size_t p = 0; p < kept.size(); ++p) EXPECT_EQ(smoothed[p], kept[p]) << p;
    EXPECT_NEAR(static_cast<double>(smoothed[5]), 36.0 - 36.0 + 89.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(smoothed[6]), 49.0 + 84.0, 1e-12);
    for (int r = 8; r <= 12; ++r) EXPECT_EQ(smoothed[static_cast<std::size_t>(r - 1)], r * r) << r;

    auto ten = MakeLine(Rows(10), {0, 0, 0, 0, 9, 0, 0, 0, 0, 0});
    SmoothY(*ten, 2);
    EXPECT_THAT(Column(*ten, 2), ElementsAreArray(Values{0, 0, 0, 0, 9, 0, 0, 0, 0, 0}));

    for (int level : {0, 4, -1}) {
        auto other = MakeLine(Rows(30), Values(30, 0.0L));
        other->Put(2, 15, 1.0L);
        SmoothY(*other, level);
        EXPECT_EQ(other->Get(2, 15), 1.0L) << level;
    }
}

// With the 5-point weights (-3, 12, 17, 12, -3) / 35: an in-place pass would feed the new x
// of row 3 into row 4, or the new x into y.
TEST(SmoothLine, SmoothsXAndYFromTheUnchangedValues) {
    auto line = MakeLine({0, 0, 35, 0, 0, 0}, {0, 0, 0, 35, 0, 0}, {1, 1, 1, 1, 1, 1});
    SmoothLine(*line, 1);
    EXPECT_THAT(Column(*line, 1), ElementsAreArray(Values{0, 0, 17, 12, 0, 0}));
    EXPECT_THAT(Column(*line, 2), ElementsAreArray(Values{0, 0, 12, 17, 0, 0}));
    EXPECT_THAT(Column(*line, 3), ElementsAreArray(Values{1, 1, 1, 1, 1, 1}));
}

TEST_F(SmoothUnit, LevelStartsAtElevenPointsAndRefusesLevelsOutsideTheList) {
    SmoothingLevel& level = SmoothingLevel::Program();
    EXPECT_EQ(level.Level(), 2);
    level.SetLevel(3);
    EXPECT_THROW(level.SetLevel(4), platform::RangeError);
    EXPECT_THROW(level.SetLevel(-1), platform::RangeError);
    EXPECT_EQ(level.Level(), 3);
    level.Reset();
    EXPECT_EQ(level.Level(), 2);
}

// A rising line is never despiked, and y = r^4 is changed by any smoothing; at 25 points a
// line of 26 rows changes only in rows 13 and 14, and one of 24 rows not at all.
TEST_F(SmoothUnit, ResultListIsDespikedAndSmoothedAtTheProgramLevel) {
    SmoothingLevel::Program().SetLevel(3);
    Tztlinelist results;
    const auto quartic = [](std::int32_t n) {
        Values y;
        for (std::int32_t r = 1; r <= n; ++r) y.push_back(std::pow(static_cast<long double>(r), 4));
        return y;
    };
    results.GetLine(1)->Assign(*MakeLine(Rows(26), quartic(26)));
    results.GetLine(2)->Assign(*MakeLine(Rows(24), quartic(24)));
    results.GetLine(3)->Assign(*MakeLine(Rows(7), {0, 0, 0, 10, 0, 0, 0}));

    SmoothResultList(results);

    const Values first = Column(*results.GetLine(1), 2);
    const Values original = quartic(26);
    for (std::size_t p = 0; p < first.size(); ++p) {
        if (p == 12 || p == 13)
            EXPECT_NE(first[p], original[p]) << p;
        else
            EXPECT_EQ(first[p], original[p]) << p;
    }
    EXPECT_THAT(Column(*results.GetLine(2), 2), ElementsAreArray(quartic(24)));
    EXPECT_THAT(Column(*results.GetLine(3), 2), ElementsAreArray(Values{0, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
