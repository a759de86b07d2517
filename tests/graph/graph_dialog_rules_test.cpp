/*
 * Checks the conversions between stored graph settings and what the dialogs show: angles and sizes
 * as track bar positions, axes as list items, and axis settings as a form of texts and flags. Most
 * tests run a table of values one way and spot-check the way back. The axis tests fill a form from
 * an axis, edit it and apply it to the same axis. They also hold that a fixed transform survives
 * and that a bad number leaves the axis untouched.
 */
#include "graph/graph_dialog_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "graph/z_pars.h"
#include "platform/errors.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

TEST(GraphDialogRules, AnglesBecomeWholeDegreePositionsAndBack) {
    struct Case {
        long double angle;
        std::int32_t position;
    };
    const Case cases[] = {
        {-kPi / 4, 45},
        {-0.7662421106316569L, 44},  // the default view, -43.9 degrees
        {-0.5235987755982989L, 30},
        {0, 0},
        {-kPi / 2, 90},
        {0.1L, -6},                  // outside the track bar, which cuts it to 0
        {std::numeric_limits<long double>::quiet_NaN(), 0},
        {-1e300L, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.angle));
        EXPECT_EQ(AngleToTrackPosition(c.angle), c.position);
    }
    // The difference is taken in long double and only then narrowed. As doubles, the two angles
    // would already be rounded more coarsely than the tolerance.
    EXPECT_NEAR(static_cast<double>(TrackPositionToAngle(45) - (-kPi / 4)), 0, 1e-18);
    EXPECT_EQ(TrackPositionToAngle(0), 0);
    EXPECT_EQ(AngleTrackLabel(45), "45 deg");
    EXPECT_EQ(AngleTrackLabel(0), "0 deg");
}

// 32.5 and 37.5 are exact halves: the position rounds to even.
TEST(GraphDialogRules, SizesShowAsPercentOfTheDefaultBox) {
    struct Case {
        long double size;
        std::int32_t position;
    };
    // The position is size x 100 / 40: 15 gives 37.5 and goes up to 38, while 13 gives 32.5 and
    // goes down to 32. A size of 0.2 gives half a percent and ends at 0.
    const Case cases[] = {{40, 100}, {0.4L, 1}, {20, 50}, {15, 38}, {13, 32}, {15.4L, 38}, {0.2L, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.size));
        EXPECT_EQ(SizeToPercentPosition(c.size), c.position);
    }
    EXPECT_EQ(PercentPositionToSize(100), 40);
    EXPECT_EQ(PercentPositionToSize(1), 0.4L);
    // The way back is not exact for rounded positions: a size of 15 shows as 38, and 38 gives
    // 15.2.
    EXPECT_EQ(PercentPositionToSize(38), 15.2L);
}

// Axes 1 to 3 become items 0 to 2; anything else gives -1, which is no item.
TEST(GraphDialogRules, ContourReferenceItemsCountFromTheXAxis) {
    EXPECT_EQ(ContourReferenceItem(1), 0);
    EXPECT_EQ(ContourReferenceItem(3), 2);
    EXPECT_EQ(ContourReferenceItem(0), -1);
    EXPECT_EQ(ContourReferenceItem(4), -1);
}

// The index of the chosen item is stored as the transform, so the order of the texts has to match
// the numbers of the enum. Reordering either one alone would change what a choice means.
TEST(GraphDialogRules, AxisTypeItemsNameTheTransformTheirIndexStores) {
    EXPECT_THAT(kAxisTypeItems,
                testing::ElementsAre("linear", "ln", "log10", "log10 |y|", "sqrt", "square"));
    EXPECT_EQ(static_cast<int>(ttransform::_log10Y), 3);
    EXPECT_EQ(static_cast<int>(ttransform::_sqrt), 4);
    EXPECT_EQ(static_cast<int>(ttransform::_sqr), 5);
}

TEST(GraphDialogRules, AxisFormShowsAndKeepsTheTransform) {
    struct Case {
        ttransform transform;
        std::int32_t item;
        bool fixed;
        const char* expression;
    };
    // The last two transforms have no item in the list. The form shows them as -1 with a note in
    // place of the expression.
    const Case cases[] = {
        {ttransform::_linear, 0, false, "y"},
        {ttransform::_sqrt, 4, false, "y"},
        {ttransform::_sqr, 5, false, "y"},
        {ttransform::_degrees, -1, true, "fixed transform"},
        {ttransform::_CsC0, -1, true, "fixed transform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.transform));
        Taxisparameters axis(2);
        axis.transform = c.transform;
        AxisFormValues form = AxisFormFor(axis);
        EXPECT_EQ(form.item, c.item);
        EXPECT_EQ(form.fixedTransform, c.fixed);
        EXPECT_EQ(form.expression, c.expression);
        // Applied unchanged, the transform and the expression stay.
        ApplyAxisForm(form, axis);
        EXPECT_EQ(axis.transform, c.transform);
        // For a fixed transform the form carries the note "fixed transform" as its expression,
        // which must not end up in the axis.
        EXPECT_EQ(axis.userexpression, "y");
    }
}

TEST(GraphDialogRules, AxisFormWritesScalingAndTheChosenTransform) {
    Taxisparameters axis(1);
    AxisFormValues form = AxisFormFor(axis);
    EXPECT_TRUE(form.automatic);
    EXPECT_EQ(form.minText, "0");
    EXPECT_EQ(form.maxText, "1E-15");
    form.automatic = false;
    form.item = 3;
    form.expression = "log y";
    form.minText = "-2.5";
    // The leading blank is part of the test: the number is still read as 1000.
    form.maxText = " 1e3";
    ApplyAxisForm(form, axis);
    EXPECT_FALSE(axis.autoscale);
    EXPECT_EQ(axis.transform, ttransform::_log10Y);
    EXPECT_EQ(axis.userexpression, "log y");
    EXPECT_EQ(axis.min, -2.5L);
    EXPECT_EQ(axis.max, 1000);

    // A fixed transform is not changed by a chosen item.
    axis.transform = ttransform::_degrees;
    // The form is filled again after the transform has changed, because it carries the flag that
    // marks the transform as fixed.
    form = AxisFormFor(axis);
    form.item = 1;
    ApplyAxisForm(form, axis);
    EXPECT_EQ(axis.transform, ttransform::_degrees);
}

TEST(GraphDialogRules, AxisFormWithABadNumberChangesNothing) {
    Taxisparameters axis(3);
    axis.min = 1;
    axis.max = 2;
    AxisFormValues form = AxisFormFor(axis);
    form.automatic = false;
    form.item = 1;
    // The minimum is valid and comes before the bad maximum, so storing it as soon as it is read
    // would show below as 0 instead of 1.
    form.minText = "0";
    form.maxText = "abc";
    EXPECT_THAT([&] { ApplyAxisForm(form, axis); },
                testing::ThrowsMessage<platform::ConvertError>(
                    testing::StrEq("'abc' is not a valid floating point value")));
    EXPECT_TRUE(axis.autoscale);
    EXPECT_EQ(axis.transform, ttransform::_linear);
    EXPECT_EQ(axis.min, 1);
    EXPECT_EQ(axis.max, 2);
}

}  // namespace
