/*
 * Runs two forms that edit a Tdataoutlook, the full one and one that shows only lines and symbols,
 * against a recording host. Bind fills the controls from the appearance without asking for a
 * redraw; after that a control change goes straight into the bound object and asks the host for a
 * refresh. Colours come from a scripted chooser, so the colour buttons need no user.
 */
#include "graph/ui/data_appearance_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <vector>

#include "graph/ui/dataoutlooks.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/zq_color.h"
#include "graph/z_pars.h"
#include "tests/graph/ui/dialog_test_support.h"

namespace {

class AppearanceForm : public testing::Test {
protected:
    AppearanceForm() {
        settings.mdataoutlook.symbolstyle = 7;
        settings.mdataoutlook.contourindex = 2;
        settings.mdataoutlook.barsize = 9;
        settings.mdataoutlook.datagrid = true;
        form.ChooseColor = colours.Chooser();
        // Bind reads the settings into the controls, so the values above must be in place before
        // it.
        form.Bind(host, settings);
    }
    // The form is declared last and so destroyed first: it was bound to the host and settings, and
    // its chooser holds a pointer to colours.
    RecordingDialogHost host;
    ScriptedColorDialog colours;
    TZtAattributes settings;
    TColorStuff form;
};

TEST_F(AppearanceForm, ShowsTheAppearanceWithoutChangingIt) {
    EXPECT_TRUE(form.Loaded());
    EXPECT_EQ(Find<RadioGroup>(form, "linestyle")->ItemIndex(), 1);
    EXPECT_EQ(Find<RadioGroup>(form, "symbolstyle")->ItemIndex(), 7);
    EXPECT_EQ(Find<RadioGroup>(form, "barstyle")->ItemIndex(), 0);
    // contourindex is stored from 1, so the stored 2 shows as item 1; the styles above are stored
    // from 0 and show unchanged.
    EXPECT_EQ(Find<RadioGroup>(form, "contourindex")->ItemIndex(), 1);
    EXPECT_EQ(Find<QSpinBox>(form, "barsize")->value(), 9);
    EXPECT_TRUE(Find<QCheckBox>(form, "datagrid")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(form, "barcolorI")->isChecked());
    EXPECT_EQ(host.refreshes, 0);
    for (int page = 0; page < 4; ++page) EXPECT_TRUE(form.Pages()->isTabVisible(page));
}

TEST_F(AppearanceForm, EveryChangeIsWrittenAndRedrawnAtOnce) {
    Tdataoutlook& o = settings.mdataoutlook;
    Find<RadioGroup>(form, "barstyle")->Item(2)->click();  // "cylinder"
    EXPECT_EQ(o.barstyle, 2);
    EXPECT_EQ(o.symbolstyle, 7);
    EXPECT_EQ(host.refreshes, 1);
    Find<RadioGroup>(form, "contourindex")->Item(0)->click();
    EXPECT_EQ(o.contourindex, 1);
    Find<QSpinBox>(form, "linesize")->setValue(4);
    EXPECT_EQ(o.linesize, 4);
    EXPECT_EQ(o.barsize, 9);
    Find<QCheckBox>(form, "bezierlines")->click();
    EXPECT_TRUE(o.bezierlines);
    EXPECT_TRUE(o.datagrid);
    EXPECT_EQ(host.refreshes, 4);
}

TEST_F(AppearanceForm, ColourButtonsOpenOnTheCurrentColourAndKeepItOnCancel) {
    colours.answer = 0x00FF00;
    Find<QPushButton>(form, "symbolcolor")->click();
    EXPECT_EQ(colours.openedOn, std::vector<std::uint32_t>{0xFF0000});
    EXPECT_EQ(settings.mdataoutlook.symbolcolor, 0x00FF00u);
    colours.answer.reset();
    Find<QPushButton>(form, "Cendcolor")->click();
    EXPECT_EQ(settings.mdataoutlook.Cendcolor, 0xFFFFFFu);
    // Two clicks give two refreshes although the second was cancelled; the stored colour alone
    // tells whether a choice was taken.
    EXPECT_EQ(host.refreshes, 2);
}

TEST(OutlookOptions, ShowsOnlyLinesAndSymbolsOfTheBoundAppearance) {
    RecordingDialogHost host;
    Tdataoutlook own;  // a container's own appearance
    own.linestyle = 3;
    Tdataoutlookoptions form;
    EXPECT_FALSE(form.Loaded());
    // Unbound, the controls change nothing.
    Find<RadioGroup>(form, "linestyle")->Item(0)->click();
    EXPECT_EQ(host.refreshes, 0);
    form.Bind(host, own);
    EXPECT_TRUE(form.Pages()->isTabVisible(0));
    EXPECT_TRUE(form.Pages()->isTabVisible(1));
    // Pages 2 and 3 exist in this form too, but stay hidden.
    EXPECT_FALSE(form.Pages()->isTabVisible(2));
    EXPECT_FALSE(form.Pages()->isTabVisible(3));
    EXPECT_EQ(Find<RadioGroup>(form, "linestyle")->ItemIndex(), 3);
    Find<RadioGroup>(form, "linestyle")->Item(6)->click();
    EXPECT_EQ(own.linestyle, 6);
    EXPECT_EQ(host.refreshes, 1);
}

}  // namespace
