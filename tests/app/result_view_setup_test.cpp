/*
 * Checks how the chosen technique and the button states shape the result graph, the two extra
 * graphs and the controls offered with them. A test picks a technique with Choose, calls Prepare,
 * may then apply a view or an extra plot, and reads the outcome from the graph attributes, from
 * Controls() and ExtraGraphs(), and from the calls that the fake host noted. Further tests bind
 * the containers to a result list, reach the setup through the dialogs' link, and ask which curves
 * and peak markers a result graph draws.
 */
#include "app/result_view_setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/active_channel_link.h"
#include "data/kxresultlist.h"
#include "graph/z_pars.h"
#include "platform/errors.h"
#include "tests/app/app_test_support.h"

namespace {

using T = ttransform;

// The pair of group and technique is the key of the lookup. In this table recordBoth goes with
// kind 7 and with no other kind.
TEST(ResultViewKind, EveryCataloguedTechniqueHasItsKind) {
    struct Case {
        int group;
        int technique;
        int kind;
        bool recordBoth;
    };
    const Case cases[] = {
        {0, 0, 0, false}, {0, 1, 0, false}, {0, 2, 0, false}, {0, 3, 1, false}, {1, 0, 0, false},
        {1, 1, 0, false}, {1, 2, 0, false}, {1, 3, 1, false}, {2, 0, 2, false}, {2, 1, 3, false},
        {2, 2, 7, true},  {2, 3, 7, true},  {3, 0, 2, false}, {3, 1, 0, false}, {3, 2, 0, false},
        {3, 3, 0, false}, {3, 4, 4, false}, {3, 5, 6, false}, {3, 6, 0, false}, {3, 7, 0, false},
        {4, 0, 5, false}, {4, 1, 5, false}, {4, 2, 5, false}, {4, 3, 5, false}, {5, 0, 3, false},
        {5, 1, 0, false}, {5, 2, 0, false}, {5, 3, 0, false}, {5, 4, 3, false}, {5, 5, 7, true},
        {5, 6, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.technique);
        const auto row = FindResultViewKind(c.group, c.technique);
        // Reading through an empty optional is undefined, so a missing row has to end the test
        // here.
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->kind, c.kind);
        EXPECT_EQ(row->recordBoth, c.recordBoth);
    }
    // Technique 4 is one past the end of group 0 and group 6 one past the last group. Such pairs,
    // and negative ones, give an empty result and no error.
    EXPECT_FALSE(FindResultViewKind(0, 4).has_value());
    EXPECT_FALSE(FindResultViewKind(6, 0).has_value());
    EXPECT_FALSE(FindResultViewKind(-1, 0).has_value());
}

// ImpedanceViewOf rejects -1, yet ApplyImpedanceView(-1) further down is a valid call that sets
// the "Amplitude" axes. The state "no button down" is therefore resolved outside this lookup.
TEST(ResultViewAppearances, UnknownChoicesAreRangeErrors) {
    EXPECT_THROW(SweepViewOf(4), platform::RangeError);
    EXPECT_THROW(ImpedanceViewOf(11), platform::RangeError);
    EXPECT_THROW(ImpedanceViewOf(-1), platform::RangeError);
}

// Counts the requests that the setup makes of its window and carries none of them out. The
// amplitude calls keep their arguments in order, because a test needs to see when true and false
// alternate.
class RecordingViewHost : public IResultViewHost {
public:
    std::vector<bool> amplitudeCalls;
    int tileRefreshes = 0;
    int correctionRuns = 0;
    int chargePlots = 0;
    int resultRedraws = 0;
    int extraRedraws = 0;

    void RefreshTiles() override { ++tileRefreshes; }
    void ShowFreqOrAmplitude(bool amplitudes) override { amplitudeCalls.push_back(amplitudes); }
    void ReapplyCorrectionButtons() override { ++correctionRuns; }
    void ComputeChargePlot() override { ++chargePlots; }
    void RedrawResultGraph() override { ++resultRedraws; }
    void RedrawExtraGraphs() override { ++extraRedraws; }
};

class ResultViewSetupTest : public app_test::ChannelFixture {
protected:
    ResultViewSetupTest() : setup_(graph_, extra1_, extra2_, containers_, host_) {}

    // Works on the method as it stands at the call, so a test that changes a parameter or a button
    // has to prepare again before it looks at the graph.
    void Prepare(const ResultViewButtons& buttons = {}, bool inches = false) {
        setup_.PrepareResultGraph(Method(), buttons, kMaxPotential, inches, nullptr);
    }
    const Tlegend& Legend() const { return graph_.mlegends; }
    const Taxisoutlook& Axes() const { return graph_.maxisoutlook; }

    // Handed over as the potential limit; it comes back as the bound of the set value edit when
    // the technique sets a potential.
    static constexpr long double kMaxPotential = 10.0L;
    TZtAattributes graph_;
    TZtAattributes extra1_;
    TZtAattributes extra2_;
    MainWindowContainers containers_;
    RecordingViewHost host_;
    // Declared after the graphs, containers and host it is given, so they are constructed before
    // it and destroyed after it.
    ResultViewSetup setup_;
};

TEST_F(ResultViewSetupTest, AxesFollowTheKindOfTheTechnique) {
    struct Case {
        const char* name;
        int group;
        int technique;
        const char* x;
        const char* xUnit;
        const char* y;
        const char* yUnit;
        const char* z;
        const char* zUnit;
        int style;
        int zMode;
        bool leftright;
    };
    // Where z is the plain "index" of the result, the style is 0 and ZMode is 1. The cases with a
    // third measured quantity use style 3 and ZMode 0. Corrosion rate is one of these but, unlike
    // noise and AC detection, has no left/right tool bar, so the style alone does not decide that
    // bar.
    const Case cases[] = {
        {"linear sweep", 0, 0, "Potential ", "V", "Current", "A", "index", "", 0, 1, false},
        {"cyclic", 1, 0, "Potential ", "V", "Current", "A", "index", "", 0, 1, false},
        {"galvanostatic sweep", 0, 3, "Current", "A", "Potential ", "V", "index", "", 0, 1, false},
        {"chronoamperometry", 2, 0, "time", "s", "Current", "A", "index", "", 0, 1, false},
        {"chronopotentiometry", 2, 1, "time", "s", "Potential ", "V", "index", "", 0, 1, false},
        {"electrochemical noise", 2, 3, "time", "s", "Current", "A", "Potential", "V", 3, 0, true},
        {"amperometric detection", 3, 0, "time", "s", "Current", "A", "index", "", 0, 1, false},
        {"AC detection", 3, 5, "time", "s", "Rs", "ohm", "Cs", "F", 3, 0, true},
        {"Eoc monitor", 5, 0, "time", "s", "Potential ", "V", "index", "", 0, 1, false},
        {"corrosion rate", 5, 6, "time", "s", "Rp", "ohm", "Corrosion Rate", "mm/year", 3, 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.group, c.technique);
        // A style that no case expects, so a case passes only if Prepare really sets the style.
        graph_.mlegends.Graphstyle1 = 2;
        Prepare();
        EXPECT_EQ(Legend().XaxisLabel, c.x);
        EXPECT_EQ(Axes().Xaxis.UnitText, c.xUnit);
        EXPECT_EQ(Legend().YaxisLabel, c.y);
        EXPECT_EQ(Axes().Yaxis.UnitText, c.yUnit);
        EXPECT_EQ(Legend().ZaxisLabel, c.z);
        EXPECT_EQ(Axes().Zaxis.UnitText, c.zUnit);
        EXPECT_EQ(Legend().Graphstyle1, c.style);
        EXPECT_EQ(containers_.resultdata.ZMode, c.zMode);
        EXPECT_EQ(setup_.Controls().leftrightToolBar, c.leftright);
        EXPECT_EQ(Legend().TitleLabel, "Scan 1");
    }
}

TEST_F(ResultViewSetupTest, StrippingKeepsTheStyleAndCorrosionRateFollowsInches) {
    Choose(3, 4);
    // For this kind the style set beforehand must survive Prepare, whereas the kinds in the test
    // above overwrite the same value.
    graph_.mlegends.Graphstyle1 = 2;
    Prepare();
    EXPECT_EQ(setup_.ResultViewKind(), 4);
    EXPECT_EQ(Legend().XaxisLabel, "Potential ");
    EXPECT_EQ(Legend().YaxisLabel, "dt/dE");
    EXPECT_EQ(Axes().Yaxis.UnitText, "s/V");
    EXPECT_EQ(Legend().Graphstyle1, 2);

    Choose(5, 6);
    // The unit is checked in both directions without choosing the technique again, so a unit left
    // over from the earlier call would show.
    Prepare({}, true);
    EXPECT_EQ(Axes().Zaxis.UnitText, "mpy");
    Prepare({}, false);
    EXPECT_EQ(Axes().Zaxis.UnitText, "mm/year");
}

TEST_F(ResultViewSetupTest, SweepButtonsSetOnlyTheDisplayUnits) {
    struct Case {
        int button;
        const char* x;
        T xTransform;
        const char* y;
        T yTransform;
        const char* yUnit;
    };
    // The transform tells which measured quantity an axis shows: _linearY on the x axis puts the
    // current there, and _linearX on the y axis the potential. Button 1 swaps the axes, 2 takes
    // the logarithm of the current and 3 does both; -1, no button down, looks like button 0. The
    // logarithm changes the label but leaves the unit text at "A".
    const Case cases[] = {
        {-1, "Potential ", T::_linear, "Current", T::_linear, "A"},
        {0, "Potential ", T::_linear, "Current", T::_linear, "A"},
        {1, "Current", T::_linearY, "Potential ", T::_linearX, "V"},
        {2, "Potential ", T::_linear, "Log(Current/A)", T::_log10Y, "A"},
        {3, "Log(Current/A)", T::_log10Y, "Potential ", T::_linearX, "V"},
    };
    Choose(0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ResultViewButtons buttons;
        buttons.sweepButton = c.button;
        Prepare(buttons);
        EXPECT_EQ(Legend().XaxisLabel, c.x);
        EXPECT_EQ(Axes().Xaxis.transform, c.xTransform);
        EXPECT_EQ(Legend().YaxisLabel, c.y);
        EXPECT_EQ(Axes().Yaxis.transform, c.yTransform);
        EXPECT_EQ(Axes().Yaxis.UnitText, c.yUnit);
        EXPECT_EQ(Axes().Yaxis.UnitText2, "");
    }
    // Without the sweep tool bar a button state does not count.
    Choose(2, 0);
    Prepare();
    // The call still writes sweep axes, but as if no button were down: x reads "Potential " and no
    // longer the "time" that Prepare gives this technique, and y is linear where button 3 would
    // have put _linearX.
    setup_.ApplySweepView(3);
    EXPECT_EQ(Legend().XaxisLabel, "Potential ");
    EXPECT_EQ(Axes().Yaxis.transform, T::_linear);
}

TEST_F(ResultViewSetupTest, ImpedanceAppearancesSetStyleAxesAndButtons) {
    struct Case {
        int button;
        int style;
        const char* x;
        T xT;
        const char* y;
        T yT;
        const char* yUnit;
        const char* z;
        T zT;
        const char* zUnit;
        bool buttons3D;
        bool equalScale;
    };
    const char* F = "10log(frequency) /Hz";
    // Views with the frequency along x draw two quantities in style 3. The plane plots, buttons 2,
    // 3 and 8, use style 0, move the frequency to z and offer the 3D buttons, but only 2 and 3 ask
    // for equal scales. Button 9 has the transforms of button 4 with labels and units for current
    // and potential.
    const Case cases[] = {
        {0, 3, F, T::_logfreq, "10log|Z| /ohm", T::_logZ, "", "-phase /degrees", T::_degrees, "",
         false, false},
        {1, 3, F, T::_logfreq, "Rs ", T::_Rs, "ohm", "Cs ", T::_Cs, "F", false, false},
        {2, 0, "Z'", T::_Z1, "-Z''", T::_Z2c, "ohm", F, T::_logfreq, "", true, true},
        {3, 0, "Y'", T::_Y1, "-Y''", T::_Y2c, "S", F, T::_logfreq, "", true, true},
        {4, 3, F, T::_logfreq, "Z1 ", T::_Z1, "ohm", "Z2 ", T::_Z2, "ohm", false, false},
        {5, 3, F, T::_logfreq, "Y1 ", T::_Y1, "S", "Y2 ", T::_Y2, "S", false, false},
        {6, 3, F, T::_logfreq, "10log(e')", T::_epsreal, "", "10log(e\")", T::_epsimaginary, "",
         false, false},
        {7, 3, F, T::_logfreq, "Tan(delta)", T::_Tan, "", "Cs / C0", T::_CsC0, "", false, false},
        {8, 0, "Y'/w", T::_Y1w, "-Y''/w", T::_Y2w, "F", F, T::_logfreq, "", true, false},
        {9, 3, F, T::_logfreq, "I ", T::_Z1, "A", "E ", T::_Z2, "V", false, false},
        {-1, 3, "Amplitude", T::_LinearZ, "Z1 ", T::_Z1, "ohm", "Z2 ", T::_Z2, "ohm", false, false},
    };
    Choose(4, 0);
    Prepare();
    EXPECT_EQ(setup_.ResultViewKind(), 5);
    EXPECT_TRUE(setup_.Controls().fraToolBar);
    EXPECT_FALSE(setup_.Controls().dcAppearanceBar);
    // The views follow one another without a new Prepare, so each must also undo the one before:
    // button 4 comes after button 3 and has to clear the equal scales and the 3D buttons.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        setup_.ApplyImpedanceView(c.button);
        EXPECT_EQ(Legend().Graphstyle1, c.style);
        EXPECT_EQ(Legend().XaxisLabel, c.x);
        EXPECT_EQ(Axes().Xaxis.transform, c.xT);
        EXPECT_EQ(Legend().YaxisLabel, c.y);
        EXPECT_EQ(Axes().Yaxis.transform, c.yT);
        EXPECT_EQ(Axes().Yaxis.UnitText, c.yUnit);
        EXPECT_EQ(Legend().ZaxisLabel, c.z);
        EXPECT_EQ(Axes().Zaxis.transform, c.zT);
        EXPECT_EQ(Axes().Zaxis.UnitText, c.zUnit);
        EXPECT_EQ(Axes().Xaxis.UnitText2, "ohm");
        EXPECT_EQ(Axes().Zaxis.UnitText2, "Hz");
        EXPECT_EQ(setup_.Controls().graphStyleButtons, c.buttons3D);
        EXPECT_EQ(setup_.Controls().threeDiButton, c.buttons3D);
        EXPECT_EQ(setup_.Controls().leftrightToolBar, c.style == 3);
        EXPECT_EQ(Legend().XYequalscale, c.equalScale);
    }
}

TEST_F(ResultViewSetupTest, LeavingTheAmplitudeViewRestoresFrequenciesOnce) {
    Choose(4, 0);
    Prepare();
    // The first 2 and 3 call nothing, as no amplitudes are shown yet. Each 9 sends true, even when
    // repeated. The first other button after a 9 sends false, and the 3 after it is silent. That
    // gives true, false, true, true, false, the last one from -1.
    for (int button : {2, 3, 9, 2, 3, 9, 9, -1}) setup_.ApplyImpedanceView(button);
    EXPECT_EQ(host_.amplitudeCalls, (std::vector<bool>{true, false, true, true, false}));
    EXPECT_FALSE(setup_.AmplitudeShown());
}

TEST_F(ResultViewSetupTest, SetValueEditFollowsTheTransient) {
    struct Case {
        const char* name;
        int technique;
        const char* unit;
        long double limit;
        bool actionPanel;
    };
    // Range 3 is 10 mA full scale; the edit allows four times that.
    const Case cases[] = {
        {"chronoamperometry", 0, "V", kMaxPotential, true},
        {"chronopotentiometry", 1, "A", 0.04L, true},
        {"mixed mode", 2, "A", 0.04L, false},
        {"noise", 3, "A", 0.04L, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(2, c.technique);
        // Set before Prepare, since the limit of a current edit is derived from this range: 0.01 A
        // times 4 gives 0.04 A. The potential case ignores it and takes kMaxPotential.
        Param("Current Range").Working.Index = 3;
        Prepare();
        EXPECT_TRUE(setup_.Controls().setValuePanel);
        EXPECT_EQ(setup_.Controls().actionPanel, c.actionPanel);
        EXPECT_EQ(setup_.Controls().setValueUnit, c.unit);
        // The tolerance allows for rounding, as a product with 0.01 need not equal the literal
        // 0.04 to the last bit.
        EXPECT_NEAR(static_cast<double>(setup_.Controls().setValueMax),
                    static_cast<double>(c.limit), 1e-15);
        EXPECT_EQ(setup_.Controls().setValueMin, -setup_.Controls().setValueMax);
    }
    // A technique that is no transient must take away the panels that the cases above switched on.
    Choose(0, 0);
    Prepare();
    EXPECT_FALSE(setup_.Controls().setValuePanel);
    EXPECT_FALSE(setup_.Controls().actionPanel);
}

TEST_F(ResultViewSetupTest, ToolBarsOfferedByTechnique) {
    struct Case {
        const char* name;
        int group;
        int technique;
        bool chargeButton;
        bool pulseBar;
        bool logIBar;
    };
    const Case cases[] = {
        {"linear sweep", 0, 0, true, false, true},
        {"galvanostatic sweep", 0, 3, false, false, true},
        {"chronoamperometry", 2, 0, true, false, false},
        {"mixed mode", 2, 2, true, false, false},
        {"chronopotentiometry", 2, 1, false, false, false},
        {"differential pulse", 3, 1, true, true, false},
        {"pulse builder", 3, 7, true, true, false},
        {"amperometric detection", 3, 0, true, false, false},
        {"impedance", 4, 0, false, false, false},
        {"Eoc monitor", 5, 0, false, false, false},
        {"Tafel plot", 5, 2, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Choose(c.group, c.technique);
        ResultViewButtons buttons;
        // The charge button is down in every case, so a technique that does not offer it must ask
        // for its release; otherwise a button no longer on offer would stay pressed.
        buttons.chargeButtonDown = true;
        Prepare(buttons);
        EXPECT_EQ(setup_.Controls().chargeButton, c.chargeButton);
        EXPECT_EQ(setup_.Controls().releaseChargeButton, !c.chargeButton);
        EXPECT_EQ(setup_.Controls().sqrwvToolBar, c.pulseBar);
        EXPECT_EQ(setup_.Controls().logIToolBar, c.logIBar);
        EXPECT_EQ(setup_.Controls().segmentLines, c.group == 1);
        EXPECT_EQ(setup_.Controls().escanSheet, false);
    }
    // Belongs to the same group and kind as the impedance case above, which must not get this
    // sheet, so the choice depends on the technique itself.
    Choose(4, 2);
    Prepare();
    EXPECT_TRUE(setup_.Controls().escanSheet);
}

// Without the parameter the item count is an empty optional, not zero. With it, the index is a
// place in the parameter's list and not a number of channels: index 10 means 64 channels here, and
// index 2 means four in a later test.
TEST_F(ResultViewSetupTest, AnalogChannelListFollowsAnalogInputs) {
    Choose(2, 0, 0);
    ASSERT_FALSE(Method().Exists("Analog inputs"));
    Prepare();
    EXPECT_FALSE(setup_.Controls().analogChannelItems.has_value());

    Choose(2, 0, 2);
    Param("Analog inputs").Working.Index = 10;
    Prepare();
    EXPECT_EQ(setup_.Controls().analogChannelItems, 64);
}

TEST_F(ResultViewSetupTest, LargeAnalogDataIsNotGivenToTheExtraGraphs) {
    Choose(2, 0);
    // GetLine creates lines that are missing, so this loop leaves 1001 of them, one above the
    // limit.
    for (int i = 1; i <= 1001; ++i) containers_.peripheraldata.GetLine(i);
    setup_.SetExtraPlot(1, Method(), false);
    EXPECT_EQ(setup_.ExtraGraphs().firstSource, nullptr);
    EXPECT_EQ(setup_.ExtraGraphs().secondSource, nullptr);
    // The move to another plot and back is needed, because choosing the plot already shown does
    // nothing and the new line count would go unseen. The large analog data does not stop this
    // plot from getting its own source.
    setup_.SetExtraPlot(2, Method(), false);
    EXPECT_EQ(setup_.ExtraGraphs().firstSource, &containers_.ocpdata);
    EXPECT_EQ(setup_.ExtraGraphs().secondSource, nullptr);

    // Exactly 1000 lines are still shown.
    containers_.peripheraldata.DeleteLine(1001);
    ASSERT_EQ(containers_.peripheraldata.LineCount(), 1000);
    setup_.SetExtraPlot(1, Method(), false);
    EXPECT_EQ(setup_.ExtraGraphs().firstSource, &containers_.peripheraldata);
    EXPECT_EQ(setup_.ExtraGraphs().secondSource, &containers_.peripheraldata);
}

TEST_F(ResultViewSetupTest, ExtraPlotChoicesSetTitlesAndPanel) {
    Choose(2, 1);  // current-controlled
    Prepare();
    const int redrawsAtStart = host_.extraRedraws;
    setup_.SetExtraPlot(0, Method(), false);
    EXPECT_EQ(host_.extraRedraws, redrawsAtStart);  // the same choice as at creation

    // openPanel marks the step from no extra plot to one: it is true here and false at the next
    // choice, when the panel is already up.
    setup_.SetExtraPlot(2, Method(), false);
    EXPECT_TRUE(setup_.ExtraGraphs().openPanel);
    EXPECT_TRUE(setup_.ExtraGraphs().panelVisible);
    EXPECT_EQ(extra1_.mlegends.TitleLabel, "OCP");
    EXPECT_EQ(extra2_.mlegends.TitleLabel, "LPR");
    EXPECT_EQ(extra2_.mlegends.YaxisLabel, "Current ");

    setup_.SetExtraPlot(3, Method(), false);
    EXPECT_FALSE(setup_.ExtraGraphs().openPanel);
    EXPECT_EQ(extra1_.mlegends.TitleLabel, "Pretreatment");
    EXPECT_EQ(extra1_.mlegends.YaxisLabel, "Potential ");
    EXPECT_EQ(setup_.ExtraGraphs().firstSource, &containers_.pretreatmentdata);

    // The last argument selects current density, which turns "Charge" into "Charge Density" in
    // C/cm^2. This plot is the one that makes the host compute its data.
    setup_.SetExtraPlot(4, Method(), true);
    EXPECT_EQ(host_.chargePlots, 1);
    EXPECT_TRUE(setup_.ExtraGraphs().extraPlotToolBar);
    EXPECT_EQ(extra1_.mlegends.YaxisLabel, "Charge Density");
    EXPECT_EQ(extra1_.maxisoutlook.Yaxis.UnitText, "C/cm^2");
    // Repeating the same choice with the same flag must neither compute the charge again nor
    // redraw.
    const int redraws = host_.extraRedraws;
    setup_.SetExtraPlot(4, Method(), true);
    EXPECT_EQ(host_.chargePlots, 1);
    EXPECT_EQ(host_.extraRedraws, redraws);

    // Leaving the charge plot has to take its tool bar away again.
    setup_.SetExtraPlot(6, Method(), false);
    EXPECT_FALSE(setup_.ExtraGraphs().extraPlotToolBar);
    EXPECT_EQ(extra1_.mlegends.TitleLabel, "Cs");
    EXPECT_EQ(extra1_.mlegends.projection, 1);
    EXPECT_EQ(setup_.ExtraGraphs().firstSource, &containers_.RsCsdata);

    // Choice 0 closes the extra plot: the panel goes and the first graph lets go of its data
    // source.
    setup_.SetExtraPlot(0, Method(), false);
    EXPECT_FALSE(setup_.ExtraGraphs().panelVisible);
    EXPECT_EQ(setup_.ExtraGraphs().firstSource, nullptr);
}

TEST_F(ResultViewSetupTest, ChannelsMarkedForPlotTwoMoveToTheSecondGraph) {
    Choose(2, 0, 2);
    Param("Analog inputs").Working.Index = 2;  // four channels
    Settle();
    Method().ParamByName("Data Options.AnalogInputData.Plot 2[2]").Working.Flag = true;
    // A flag left from earlier use. Channel 4 is not marked for the second plot, so it must be
    // visible in the first graph again.
    extra1_.mhiddenlines[4] = true;
    setup_.SetExtraPlot(1, Method(), false);
    EXPECT_TRUE(setup_.ExtraGraphs().secondVisible);
    EXPECT_TRUE(setup_.ExtraGraphs().channelSheet);
    // Just channel 2 is marked, so it is hidden in the first graph and shown in the second, and
    // the other channels the other way round. Each channel appears in exactly one graph. The array
    // starts at 0 and the channels at 1, hence i - 1.
    const bool firstHidden[] = {false, true, false, false};
    for (int i = 1; i <= 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(extra1_.mhiddenlines[i], firstHidden[i - 1]);
        EXPECT_EQ(extra2_.mhiddenlines[i], !firstHidden[i - 1]);
    }
    // Leaving the analog view shows every channel in the first graph again.
    setup_.SetExtraPlot(5, Method(), false);
    EXPECT_FALSE(setup_.ExtraGraphs().secondVisible);
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(extra1_.mhiddenlines[i]);
}

// The menu item for the phase is offered even while the option is off. Switching the option on
// changes the y transform and passes the phase on as its offset, 45 here.
TEST_F(ResultViewSetupTest, PhaseSensitiveACVoltammetryUsesThePhase) {
    Choose(3, 3);
    ASSERT_TRUE(Method().Exists("Phase sensitive"));
    Prepare();
    EXPECT_EQ(Axes().Yaxis.transform, T::_linear);
    EXPECT_TRUE(setup_.Controls().setPhaseItem);
    Param("Phase sensitive").Working.Flag = true;
    Settle();
    Method().ParamByName("Phase sensitive.phase").Working.Value = 45;
    Prepare();
    EXPECT_EQ(Axes().Yaxis.transform, T::_phaseselective);
    EXPECT_EQ(Axes().TransOffset, 45.0L);
}

// The parameter dialogs reach the window through the link: the active channel's results by
// their 1-based number, never growing the list, and a redraw that sets the extra graphs up
// again for the channel's method.
TEST_F(ResultViewSetupTest, DialogLinkReachesTheResultsAndRedrawsTheGraphs) {
    ActiveChannelLink link(setup_);
    // An unbound link has no results and rejects any number, but a redraw still reaches the host.
    EXPECT_EQ(link.ResultCount(), 0);
    EXPECT_THROW(link.ResultLine(1), platform::RangeError);
    link.RedrawResultGraph();
    EXPECT_EQ(host_.resultRedraws, 1);

    link.Bind(results_.get());
    // GetResult makes results that are missing, so this call leaves two. The link therefore has to
    // check a number before it asks the list, or a request for result 3 would add one.
    results_->GetResult(2);
    results_->SetCurrent(2);
    EXPECT_EQ(link.ResultCount(), 2);
    EXPECT_EQ(link.CurrentResultIndex(), 2);
    EXPECT_EQ(&link.ResultMethodSet(1), &results_->GetResult(1).MethodSet);
    EXPECT_EQ(&link.ResultLine(2), &results_->GetResult(2));
    EXPECT_THROW(link.ResultMethodSet(3), platform::RangeError);
    EXPECT_THROW(link.ResultLine(0), platform::RangeError);
    EXPECT_EQ(results_->Count(), 2);

    Choose(2, 0);
    Prepare();
    setup_.SetExtraPlot(4, Method(), false);
    ASSERT_EQ(extra1_.mlegends.YaxisLabel, "Charge");
    // The density state is asked for through this callback at the time of the redraw. The plot
    // choice itself is still 4, yet the label must change, so the redraw may not stop at the rule
    // that an unchanged choice does nothing.
    link.IdensityDown = [] { return true; };
    const int resultRedraws = host_.resultRedraws;
    const int extraRedraws = host_.extraRedraws;
    link.RedrawGraphs();
    EXPECT_EQ(extra1_.mlegends.YaxisLabel, "Charge Density");
    EXPECT_GT(host_.extraRedraws, extraRedraws);
    EXPECT_EQ(host_.resultRedraws, resultRedraws + 1);
}

class ContainerBindingTest : public app_test::ChannelFixture {};

// The result list outlives the containers here. Their end has to reset the pointers in the list to
// null, or a later use of the list would reach destroyed objects.
TEST_F(ContainerBindingTest, ResultListIsUnboundWhenTheContainersGo) {
    {
        MainWindowContainers containers;
        // The containers form a chain: the results lead to the overlays and the overlays to the
        // peak markers.
        EXPECT_EQ(containers.resultdata.SlaveContainer(), &containers.overlayresultdata);
        EXPECT_EQ(containers.overlayresultdata.SlaveContainer(), &containers.peakdata);
        EXPECT_TRUE(containers.overlayresultdata.OwnOutlookOn());
        // New containers start with sample curves, so this one must have been emptied during
        // construction.
        EXPECT_EQ(containers.ChargeData.LineCount(), 0);
        containers.Bind(*results_);
        EXPECT_EQ(results_->ResultContainer(), &containers.resultdata);
        EXPECT_EQ(results_->AnalogContainer(), &containers.peripheraldata);
        EXPECT_EQ(results_->OcpContainer(), &containers.ocpdata);
        EXPECT_EQ(results_->ExtraContainer(), &containers.ChargeData);
        EXPECT_EQ(results_->RsCsContainer(), &containers.RsCsdata);
        EXPECT_EQ(results_->PretreatmentContainer(), &containers.pretreatmentdata);
    }
    EXPECT_EQ(results_->ResultContainer(), nullptr);
    EXPECT_EQ(results_->AnalogContainer(), nullptr);
    EXPECT_EQ(results_->PretreatmentContainer(), nullptr);
}

// A result graph draws the results whose technique has its view kind; a curve that is no
// result, and a result of a technique outside the catalogue, it draws in any kind.
TEST_F(ContainerBindingTest, AResultGraphShowsTheResultsOfItsKind) {
    struct Case {
        const char* name;
        int group;
        int technique;
        std::uint8_t graphKind;
        bool shown;
    };
    const Case cases[] = {
        {"impedance on the impedance plot", 4, 0, 5, true},
        {"linear sweep on the impedance plot", 0, 0, 5, false},
        {"chronoamperometry on the impedance plot", 2, 0, 5, false},
        {"impedance on the sweep plot", 4, 2, 0, false},
        {"cyclic voltammogram on the sweep plot", 1, 0, 0, true},
        {"technique outside the catalogue", 0, 4, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TD_result& result = results_->GetResult(1);
        // Group and technique are the first two parameters of the method set. Changing them on the
        // same result is enough, so the kind has to be looked up at each call: 4/2 has kind 5 and
        // is not drawn on a graph of kind 0, while 0/4 has no kind and is drawn anywhere.
        result.MethodSet.Param(1).Working.Index = c.group;
        result.MethodSet.Param(2).Working.Index = c.technique;
        EXPECT_EQ(ResultGraphShows(c.graphKind, result), c.shown);
    }
    TZtLine overlay;
    EXPECT_TRUE(ResultGraphShows(5, overlay));
}

// A peak marker is drawn while the result whose number it carries is drawn: visible and
// included. A number whose curve has no points (none yet, or a result deleted since) is not
// drawn.
TEST(ResultMarkShown, FollowsTheResultItBelongsTo) {
    TZtdata results;
    results.Clear();  // a new container holds sample curves
    for (int k = 1; k <= 3; ++k) results.GetLine(k)->Append(k, k, k);
    // Creates curve 4 without points, so its number exists but a marker for it must stay hidden.
    results.GetLine(4);
    results.GetLine(2)->Visible = false;
    results.GetLine(3)->Included = false;
    struct Case {
        long double z;
        bool shown;
    };
    // The number is stored as a floating-point z value, so 1.0000001 still has to find result 1. 0
    // and -1 lie below the first curve.
    const Case cases[] = {{1, true},  {1.0000001L, true}, {2, false}, {3, false},
                          {4, false}, {0, false},         {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.z));
        EXPECT_EQ(ResultMarkShown(results, c.z), c.shown);
    }
    // NaN names no result, and converting it to an integer would be undefined.
    EXPECT_FALSE(ResultMarkShown(results, std::numeric_limits<long double>::quiet_NaN()));
}

}  // namespace

namespace {

TEST_F(ResultViewSetupTest, AllExtraDataShowsTheFirstAuxiliaryCurveOfEveryResult) {
    Choose(2, 0);
    for (int i = 1; i <= 3; ++i) {
        TD_result& result = results_->GetResult(i);
        if (i != 2) result.OcpLines.GetLine(1)->Append(i, 10.0L * i, 0);
        result.OcpLines.GetLine(2)->Append(99, 99, 99);
    }
    containers_.Bind(*results_);
    setup_.SetExtraPlot(2, Method(), false);
    setup_.ShowAllExtraData(*results_);

    TZtdata& ocp = containers_.ocpdata;
    ASSERT_EQ(ocp.LineCount(), 3);
    EXPECT_EQ(ocp.GetLine(1)->Count(), 1);
    EXPECT_EQ(ocp.GetValue(2, 1, 1), 10.0L);
    EXPECT_EQ(ocp.GetLine(2)->Count(), 0);
    EXPECT_EQ(ocp.GetValue(2, 3, 1), 30.0L);
    // The results keep their own curves.
    EXPECT_EQ(results_->GetResult(1).OcpLines.Count(), 2);
    EXPECT_EQ(results_->GetResult(2).OcpLines.GetLine(1)->Count(), 0);
}

TEST_F(ResultViewSetupTest, AllExtraDataDoesNothingWithoutAnExtraPlot) {
    results_->GetResult(1).OcpLines.GetLine(1)->Append(1, 2, 3);
    containers_.Bind(*results_);
    // The address of the list is compared, not its contents, so swapping in another list would be
    // noticed even if it looked the same.
    const Tztlinelist* shown = &containers_.ocpdata.LineList();
    setup_.ShowAllExtraData(*results_);
    EXPECT_EQ(&containers_.ocpdata.LineList(), shown);
}

}  // namespace
