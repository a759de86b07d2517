/*
 * Exercises the full graph options dialog and its smaller client version on a settings object and
 * a recording host. Bind loads the controls without writing anything back; from then on a change
 * to one control writes the dialog's controls to the settings and asks for a redraw. Colour
 * buttons instead store one colour and invalidate, while the axis, file and appearance buttons
 * hand over to a callback, the host or a second form. The tests therefore look at both sides, the
 * settings and the host's counters.
 */
#include "graph/ui/options.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <numbers>
#include <vector>

#include "graph/ui/g2doptions.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/zq_color.h"
#include "graph/z_pars.h"
#include "tests/graph/ui/dialog_test_support.h"

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

class GraphOptions : public testing::Test {
protected:
    GraphOptions() {
        settings.mlegends.TitleLabel = "Scan 3";
        settings.mlegends.projection = 2;
        settings.mlegends.ZaxisSize = 20;
        settings.maxisoutlook.Zaxis.tickstrnr = 2;
        settings.mcoloretc.Torch = true;
        dialog.ChooseColor = colours.Chooser();
        // Bind reads the settings, so the values above must be set first; a later edit to them
        // needs LoadFromSettings to show.
        dialog.Bind(host, settings);
    }
    QString PageShown() { return dialog.Pages()->tabText(dialog.Pages()->currentIndex()); }

    // Destruction runs upwards from dialog, so the host, the chooser and the settings it uses are
    // still there when it goes.
    RecordingDialogHost host;
    ScriptedColorDialog colours;
    TZtAattributes settings;
    Tgraphoptions dialog;
};

TEST_F(GraphOptions, LoadingShowsTheSettingsAndWritesNothing) {
    EXPECT_TRUE(dialog.Loaded());
    EXPECT_EQ(dialog.windowTitle(), "graphoptions");
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit1")->text(), "Scan 3");
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit4")->text(), "Z axis");
    EXPECT_EQ(Find<RadioGroup>(dialog, "RadioGroup1")->ItemIndex(), 0);
    EXPECT_EQ(Find<RadioGroup>(dialog, "RadioGroup2")->ItemIndex(), 2);
    // The default angle of -0.76624 rad is about -43.9 degrees; the track bar shows it with the
    // sign turned and rounded to 44.
    EXPECT_EQ(Find<QSlider>(dialog, "TrackBar1")->value(), 44);
    EXPECT_EQ(Find<QLabel>(dialog, "Label5")->text(), "44 deg");
    EXPECT_EQ(Find<QLabel>(dialog, "Label6")->text(), "30 deg");
    EXPECT_EQ(Find<QSpinBox>(dialog, "UpDown1")->value(), 100);  // size 40
    EXPECT_EQ(Find<QSpinBox>(dialog, "UpDown3")->value(), 50);
    EXPECT_EQ(Find<QSpinBox>(dialog, "UpDown4")->value(), 2);
    EXPECT_TRUE(Find<QCheckBox>(dialog, "CheckBox2")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(dialog, "CheckBox4")->isChecked());
    EXPECT_EQ(PageShown(), "Axis");
    EXPECT_EQ(host.refreshes, 0);
    // The unrounded default angle survives loading.
    EXPECT_EQ(settings.mlegends.HAngle, -0.7662421106316569L);
}

TEST_F(GraphOptions, RotationTrackWritesRadiansAndShowsDegrees) {
    Find<QSlider>(dialog, "TrackBar1")->setValue(45);
    // The difference is formed in long double and only then cast, since casting both angles first
    // could leave an error larger than 1e-18.
    EXPECT_NEAR(static_cast<double>(settings.mlegends.HAngle + kPi / 4), 0, 1e-18);
    EXPECT_EQ(Find<QLabel>(dialog, "Label5")->text(), "45 deg");
    EXPECT_EQ(host.refreshes, 1);
    // Writing back moved nothing else: the flip-over angle is whole degrees already.
    EXPECT_NEAR(static_cast<double>(settings.mlegends.VAngle + kPi / 6), 0, 1e-15);
    // A position equal to the stored angle changes nothing, not even the label.
    settings.mlegends.VAngle = -50 * kPi / 180;
    // The track bar does move here, from 30 to 50; it is the comparison with the stored angle that
    // holds back the label and the redraw.
    Find<QSlider>(dialog, "TrackBar2")->setValue(50);
    EXPECT_EQ(Find<QLabel>(dialog, "Label6")->text(), "30 deg");
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(GraphOptions, SizesArePercentOfTheDefaultBox) {
    Find<QSpinBox>(dialog, "UpDown1")->setValue(1);
    // 1 percent of 40. The comparison is exact, so the dialog must calculate in long double: 0.4
    // rounded to double differs from 0.4L where long double is wider.
    EXPECT_EQ(settings.mlegends.XaxisSize, 0.4L);
    EXPECT_EQ(settings.mlegends.ZaxisSize, 20);
    EXPECT_EQ(host.refreshes, 1);
}

TEST_F(GraphOptions, ChoosingTheStyleRedrawsButKeepsThePageUntilReopened) {
    Find<RadioGroup>(dialog, "RadioGroup1")->Item(1)->click();  // "3D graph"
    EXPECT_EQ(settings.mlegends.Graphstyle1, 1);
    EXPECT_EQ(host.refreshes, 1);
    EXPECT_EQ(PageShown(), "Axis");
    Tgraphoptions again;
    // The page is chosen when a dialog is bound: Axis for style 0, 3D parameters for style 1. A
    // second dialog on the same settings shows that choice.
    again.Bind(host, settings);
    EXPECT_EQ(again.Pages()->tabText(again.Pages()->currentIndex()), "3D parameters");
}

TEST_F(GraphOptions, AnyChangeWritesEveryControlBack) {
    // None of the three controls touched here is a track bar, yet the stored angle changes below,
    // because a change writes the other controls too.
    Find<QCheckBox>(dialog, "originCheckBox")->click();
    Find<QSpinBox>(dialog, "UpDown4")->setValue(3);
    Find<QLineEdit>(dialog, "Edit3")->setText("I / A");
    EXPECT_TRUE(settings.mlegends.originaxis);
    EXPECT_EQ(settings.maxisoutlook.Zaxis.tickstrnr, 3);
    EXPECT_EQ(settings.mlegends.YaxisLabel, "I / A");
    EXPECT_EQ(settings.mlegends.projection, 2);
    // The stored angle is now the track bar's whole degrees.
    EXPECT_NEAR(static_cast<double>(settings.mlegends.HAngle + 44 * kPi / 180), 0, 1e-18);
    // One refresh for each of the three changes, however many settings were rewritten.
    EXPECT_EQ(host.refreshes, 3);
}

TEST_F(GraphOptions, TypedDecimalInAWholeNumberBoxKeepsItsValue) {
    struct Case {
        const char* box;
        const char* typed;
        int shown;
        const char* told;
    };
    for (const Case& c :
         {Case{"UpDown4", "0,5", 2, "Z label mode takes whole numbers: type 0 to 3"},
          Case{"UpDown3", "0,5", 50, "Z % takes whole numbers: type 1 to 100"},
          Case{"UpDown3", "0.5", 50, "Z % takes whole numbers: type 1 to 100"}}) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.typed);
        auto* box = Find<QSpinBox>(dialog, c.box);
        // Selecting all makes the typed text replace the value shown. Were the separator merely
        // dropped, 0,5 would read as 5, which lies within 1 to 100 and would pass as a new Z size.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->value(), c.shown);
        EXPECT_EQ(box->text(), QString::number(c.shown));
        EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.told));
    }
    EXPECT_EQ(settings.maxisoutlook.Zaxis.tickstrnr, 2);
    EXPECT_EQ(settings.mlegends.ZaxisSize, 20);
}

TEST_F(GraphOptions, StyleWithoutAnItemIsLeftAlone) {
    settings.mlegends.Graphstyle1 = 7;
    // Style 7 was set after Bind, so the controls have to be filled again.
    dialog.LoadFromSettings();
    EXPECT_EQ(Find<RadioGroup>(dialog, "RadioGroup1")->ItemIndex(), -1);
    Find<QCheckBox>(dialog, "CheckBox1")->click();
    // The group shows no item, and its index of -1 must not be written back as a style.
    EXPECT_EQ(settings.mlegends.Graphstyle1, 7);
    // The grid setting did change, which proves that the write-back ran and left out just the
    // style.
    EXPECT_FALSE(settings.mlegends.AxisGrid);
}

TEST_F(GraphOptions, ColourButtonsStoreTheChoiceAndInvalidate) {
    struct Case {
        const char* button;
        // A pointer to the getter lets one loop check four colours that have separate accessors.
        std::uint32_t (Tcoloretc::*get)() const;
        std::uint32_t before;
    };
    const Case cases[] = {
        {"SpeedButton1", &Tcoloretc::Textcolor, 0x000000},
        {"SpeedButton2", &Tcoloretc::BGcolor, 0xFFF0F0},
        {"SpeedButton3", &Tcoloretc::DataBGcolor, 0xFFFFFF},
        {"SpeedButton4", &Tcoloretc::axiscolor, 0x000000},
    };
    int invalidations = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        colours.openedOn.clear();
        colours.answer.reset();  // cancelled: nothing changes
        Find<QPushButton>(dialog, c.button)->click();
        EXPECT_EQ((settings.mcoloretc.*c.get)(), c.before);
        EXPECT_EQ(host.invalidations, invalidations);
        colours.answer = 0x123456;
        Find<QPushButton>(dialog, c.button)->click();
        // Both openings were on the old colour: the cancelled one had left it in place.
        EXPECT_EQ(colours.openedOn, (std::vector<std::uint32_t>{c.before, c.before}));
        EXPECT_EQ((settings.mcoloretc.*c.get)(), 0x123456u);
        // The expected count goes up only here, after an accepted colour; the cancelled click was
        // checked against the old count.
        EXPECT_EQ(host.invalidations, ++invalidations);
    }
    EXPECT_EQ(host.refreshes, 0);
}

TEST_F(GraphOptions, AxisAndFileButtonsReachTheirTargets) {
    std::vector<const Taxisparameters*> edited;
    // Takes the place of an axis form, so the clicks just record which object they were given.
    dialog.EditAxisSettings = [&](Taxisparameters& axis) { edited.push_back(&axis); };
    Find<QPushButton>(dialog, "Xaxisspeed")->click();
    Find<QPushButton>(dialog, "Zaxisspeed")->click();
    Find<QPushButton>(dialog, "Yaxisspeed")->click();
    const Taxisoutlook& axes = settings.maxisoutlook;
    // Addresses are compared, not contents: the callback must receive the axes inside the bound
    // settings, or edits would go to a copy.
    EXPECT_EQ(edited, (std::vector<const Taxisparameters*>{&axes.Xaxis, &axes.Zaxis, &axes.Yaxis}));
    Find<QPushButton>(dialog, "saveopps")->click();
    EXPECT_EQ(host.saves, 1);
    // A loaded file changes the settings; the controls keep what they showed.
    host.onLoad = [this] { settings.mlegends.TitleLabel = "from file"; };
    Find<QPushButton>(dialog, "loadopps")->click();
    EXPECT_EQ(host.loads, 1);
    EXPECT_EQ(settings.mlegends.TitleLabel, "from file");
    EXPECT_EQ(Find<QLineEdit>(dialog, "Edit1")->text(), "Scan 3");
}

TEST_F(GraphOptions, DataPresentationOpensOneAppearanceFormThatClosesWithTheDialog) {
    dialog.show();
    Find<QPushButton>(dialog, "BitBtn2")->click();
    TColorStuff* form = dialog.DataAppearance();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Loaded());
    EXPECT_EQ(form->Outlook(), &settings.mdataoutlook);
    // Its own window, yet a child of the dialog, so that the modal dialog lets it take input.
    EXPECT_TRUE(form->isWindow());
    EXPECT_EQ(form->parentWidget(), &dialog);
    Find<QPushButton>(dialog, "BitBtn2")->click();
    // A second click keeps the form already open and makes no other.
    EXPECT_EQ(dialog.DataAppearance(), form);
    Find<QPushButton>(dialog, "BitBtn1")->click();  // "&Close"
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.DataAppearance(), nullptr);
}

// Unlike GraphOptions, this leaves Bind to each test, because the style must be set before Bind
// decides which pages show.
class ClientOptions : public testing::Test {
protected:
    RecordingDialogHost host;
    TZtAattributes settings;
    Tgraphclientoptions dialog;
};

TEST_F(ClientOptions, ShowsTheViewPageOnlyForA3DGraph) {
    dialog.Bind(host, settings);
    EXPECT_EQ(dialog.windowTitle(), "Graph Display Options");
    EXPECT_TRUE(dialog.Pages()->isTabVisible(0));
    EXPECT_FALSE(dialog.Pages()->isTabVisible(1));
    settings.mlegends.Graphstyle1 = 1;
    Tgraphclientoptions again;
    again.Bind(host, settings);
    EXPECT_TRUE(again.Pages()->isTabVisible(1));
    // The controls of the full dialog are not there.
    for (const char* name : {"RadioGroup1", "RadioGroup2", "Edit4", "CheckBox2", "CheckBox4",
                             "originCheckBox", "UpDown4", "Xaxisspeed", "BitBtn2"})
        EXPECT_EQ(again.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(ClientOptions, WritesOnlyItsOwnSettings) {
    // These are settings the client dialog must leave alone; they get values of their own so that
    // a stray write-back would show.
    settings.mlegends.Graphstyle1 = 3;
    settings.mlegends.projection = 4;
    settings.mlegends.ZaxisLabel = "f / Hz";
    settings.mlegends.originaxis = true;
    settings.mcoloretc.Torch = true;
    settings.mcoloretc.Bitmapmode = false;
    settings.maxisoutlook.Zaxis.tickstrnr = 1;
    dialog.Bind(host, settings);
    Find<QLineEdit>(dialog, "Edit1")->setText("Overlay");
    Find<QSpinBox>(dialog, "UpDown2")->setValue(50);
    Find<QCheckBox>(dialog, "CheckBox5")->click();
    EXPECT_EQ(settings.mlegends.TitleLabel, "Overlay");
    EXPECT_EQ(settings.mlegends.YaxisSize, 20);
    EXPECT_TRUE(settings.mcoloretc.GradientFill);
    EXPECT_EQ(settings.mlegends.Graphstyle1, 3);
    EXPECT_EQ(settings.mlegends.projection, 4);
    EXPECT_EQ(settings.mlegends.ZaxisLabel, "f / Hz");
    EXPECT_TRUE(settings.mlegends.originaxis);
    EXPECT_TRUE(settings.mcoloretc.Torch);
    EXPECT_FALSE(settings.mcoloretc.Bitmapmode);
    EXPECT_EQ(settings.maxisoutlook.Zaxis.tickstrnr, 1);
    // Three changes, three refreshes: title, Y size and gradient.
    EXPECT_EQ(host.refreshes, 3);
    Find<QPushButton>(dialog, "loadopps")->click();
    EXPECT_EQ(host.loads, 1);
}

}  // namespace
