/*
 * Drives the axis options form through its widgets and checks what reaches the axis parameters
 * behind it. In each test LoadAxis fills the widgets from the axis, the test edits them, and a
 * button or a direct ApplyToAxis call writes them back. The host counts refreshes, which shows
 * whether an apply went through. Input that cannot be read as a number must leave both the axis
 * and that count untouched.
 */
#include "graph/ui/z_axis_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "graph/ui/radio_group.h"
#include "graph/z_pars.h"
#include "tests/graph/ui/dialog_test_support.h"

namespace {

class AxisForm : public testing::Test {
protected:
    RecordingDialogHost host;
    Taxisparameters axis{2};
    // Stays empty unless a test points the form's ShowError here.
    std::vector<std::string> errors;
};

// A transform outside the radio items gives index -1. Applying must neither turn that -1 into a
// transform nor store the displayed "fixed transform" as the user expression.
TEST_F(AxisForm, FixedTransformShowsNoItemAndStays) {
    axis.transform = ttransform::_degrees;
    Taxisdialog form(host, axis);
    form.LoadAxis();
    auto* type = Find<RadioGroup>(form, "axistype");
    EXPECT_FALSE(type->isEnabled());
    EXPECT_EQ(type->ItemIndex(), -1);
    EXPECT_EQ(Find<QLineEdit>(form, "expression")->text(), "fixed transform");
    EXPECT_EQ(Find<QLabel>(form, "titleLabel")->text(), "set options for Y axis");
    Find<QPushButton>(form, "updateButton")->click();
    EXPECT_EQ(axis.transform, ttransform::_degrees);
    EXPECT_EQ(axis.userexpression, "y");
    EXPECT_EQ(host.refreshes, 1);
}

// The item index equals the transform's ordinal, so _sqrt selects item 4; reordering either the
// items or the enum breaks this match.
TEST_F(AxisForm, ChoosableTransformIsShownByItsOrdinalAndKept) {
    axis.transform = ttransform::_sqrt;
    Taxisdialog form(host, axis);
    form.LoadAxis();
    auto* type = Find<RadioGroup>(form, "axistype");
    EXPECT_TRUE(type->isEnabled());
    EXPECT_EQ(type->ItemIndex(), 4);
    EXPECT_EQ(type->Item(4)->text(), "sqrt");
    EXPECT_EQ(Find<QLineEdit>(form, "expression")->text(), "y");
    ASSERT_TRUE(form.ApplyToAxis());
    EXPECT_EQ(axis.transform, ttransform::_sqrt);
}

TEST_F(AxisForm, ButtonsApplyScalingAndTransform) {
    Taxisdialog form(host, axis);
    form.LoadAxis();
    EXPECT_TRUE(Find<QRadioButton>(form, "Automatic")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(form, "max")->text(), "1E-15");
    Find<QRadioButton>(form, "Manual")->click();
    Find<RadioGroup>(form, "axistype")->Item(3)->click();
    Find<QLineEdit>(form, "min")->setText("0.5");
    Find<QLineEdit>(form, "max")->setText("2E3");
    EXPECT_TRUE(axis.autoscale);  // nothing before a button
    Find<QPushButton>(form, "updateButton")->click();
    EXPECT_FALSE(axis.autoscale);
    EXPECT_EQ(axis.transform, ttransform::_log10Y);
    EXPECT_EQ(axis.min, 0.5L);
    EXPECT_EQ(axis.max, 2000);
    EXPECT_EQ(host.refreshes, 1);

    // Shown first, because a form that was never shown is invisible anyway and the check after the
    // close would prove nothing. Closing applies too, hence the second refresh.
    form.show();
    Find<QPushButton>(form, "closeButton")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(host.refreshes, 2);
}

TEST_F(AxisForm, BadNumberIsReportedChangesNothingAndKeepsTheFormOpen) {
    axis.min = 1;
    axis.max = 3;
    Taxisdialog form(host, axis);
    form.ShowError = [this](const std::string& message) { errors.push_back(message); };
    form.LoadAxis();
    form.show();
    Find<QRadioButton>(form, "Manual")->click();
    // setText bypasses key handling, so the comma stays and parsing fails. Manual was already
    // chosen, yet autoscale must remain true: no part of a failed apply is kept.
    Find<QLineEdit>(form, "min")->setText("1,5");
    Find<QPushButton>(form, "closeButton")->click();
    EXPECT_EQ(errors, std::vector<std::string>{"'1,5' is not a valid floating point value"});
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(axis.autoscale);
    EXPECT_EQ(axis.min, 1);
    EXPECT_EQ(axis.max, 3);
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(AxisForm, TypedCommaIsTheDecimalPointOfMinAndMax) {
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        long double Taxisparameters::*value;
        long double taken;
    };
    for (const Case& c : {Case{"min", "0,5", "0.5", &Taxisparameters::min, 0.5L},
                          Case{"max", "2,5E1", "2.5E1", &Taxisparameters::max, 25}}) {
        SCOPED_TRACE(c.field);
        Taxisparameters edited{2};
        // Keeps the maximum above the 0.5 typed as minimum in the first case.
        edited.max = 10;
        Taxisdialog form(host, edited);
        form.ShowError = [this](const std::string& message) { errors.push_back(message); };
        form.LoadAxis();
        Find<QRadioButton>(form, "Manual")->click();
        auto* field = Find<QLineEdit>(form, c.field);
        field->clear();
        // Real key events are needed here, since the comma becomes a point as it is typed: "2,5E1"
        // shows as "2.5E1" and is stored as 25.
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        Find<QPushButton>(form, "updateButton")->click();
        EXPECT_EQ(edited.*c.value, c.taken);
    }
    EXPECT_EQ(errors, std::vector<std::string>{});
}

}  // namespace
