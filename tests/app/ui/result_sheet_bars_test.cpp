/*
 * Drives the toolbars beside the result graph of a real main window and checks what they do to
 * axes, button states, tab pages and data containers. A test picks a technique, has the result
 * graph prepared for it, clicks buttons as a user would, and reads the outcome back from the form.
 * Several tests switch technique on the same form, so they also cover which choices survive a new
 * set-up and which are dropped.
 */
#include "app/ui/result_sheet_bars.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/ui/gui_form.h"
#include "channel/tchannels.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "graph/z_strans.h"
#include "instrument/conversion_settings.h"
#include "instrument/envoptionfile.h"
#include "parameters/active_channel.h"
#include "parameters/ui/tkedit.h"
#include "platform/device_change.h"
#include "platform/message_sink.h"
#include "tests/channel/channel_test_support.h"

namespace {

// Stands in for the device monitor the form is given; polling does nothing, so no device change
// comes from it during a test.
class QuietMonitor : public platform::IDeviceChangeMonitor {
public:
    void Poll() override {}
};

// Technique words of the technique tree: group × 256 + technique.
constexpr std::uint16_t kLinearSweep = 0 * 256 + 0;
// With the formula above this is 1 * 256 + 0 = 256, while the impedance potential scan below is 4
// * 256 + 2 = 1026.
constexpr std::uint16_t kCyclicVoltammetry = 1 * 256 + 0;
constexpr std::uint16_t kChronoAmperometryTechnique = 2 * 256 + 0;
constexpr std::uint16_t kChronoPotentiometry = 2 * 256 + 1;
constexpr std::uint16_t kImpedance = 4 * 256 + 0;
constexpr std::uint16_t kImpedancePotentialScan = 4 * 256 + 2;

// The main window without instruments; its result page is set up for a technique as Start
// and Load do.
class ResultSheetBarsTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        form = std::make_unique<TGUIForm>(
            GuiFormServices{clock, PortLibraries{d2xx}, temp.Path(), {}, &messages, &monitor});
        // Borrowed from the form and not deleted here; treat the pointer as gone once the form is
        // reset.
        bars = form->ResultBars();
    }
    void TearDown() override {
        // The form was built from the base fixture's clock, library and temporary path, so it goes
        // before the base tears down.
        form.reset();
        // The program-wide settings outlive the form; resetting them keeps one test's choices from
        // reaching the next.
        ConversionSettings::Program().Reset();
        TransformValues::Program().Reset();
        ChannelTest::TearDown();
    }

    // The technique has to be chosen first, because the preparation lays out the bars and graph
    // for the current method. It may be called again on the same form.
    void SetUpFor(std::uint16_t technique) {
        form->Method().TechniqueChosen(technique);
        form->PrepareResultGraph();
    }
    // Returns a reference into channel 0's current method, so writing through it changes what the
    // next set-up works with.
    Tmethodparameter& Param(std::string_view name) {
        return form->GetChannel(0).ResultList().CurrentMethod.ParamByName(std::string(name));
    }
    // The window is never shown here, so isVisible() would be false for every widget.
    // isVisibleTo() tells whether the widget would appear if the result sheet did.
    bool Shown(QWidget* widget) const { return widget->isVisibleTo(form->ResultSheet()); }
    // Looks the legend up at each call, so checks after a click read the current labels.
    const Tlegend& Legend() const { return form->ResultGraph()->Graphattributes().mlegends; }

    platform::RecordingMessageSink messages;
    QuietMonitor monitor;
    // Declared after the sink and the monitor it points to, so that it is also destroyed before
    // them.
    std::unique_ptr<TGUIForm> form;
    ResultSheetBars* bars = nullptr;
};

TEST_F(ResultSheetBarsTest, ImpedanceButtonsSetTheResultGraphsAxes) {
    SetUpFor(kImpedance);
    EXPECT_TRUE(Shown(bars->FRAToolBar1()));
    EXPECT_FALSE(Shown(bars->LogIToolBar()));
    EXPECT_FALSE(Shown(bars->DCappearancebar()));
    // The first appearance is down from the start.
    EXPECT_EQ(Legend().YaxisLabel, "10log|Z| /ohm");
    EXPECT_EQ(Legend().Graphstyle1, 3);
    EXPECT_TRUE(Shown(bars->LeftrightToolBar()));
    // The twin-axis Bode plot takes no other style: "2D ", "3D" and "3Di" are off.
    const auto stylesEnabled = [this] {
        return std::vector<bool>{bars->StyleButton(0)->isEnabled(),
                                 bars->StyleButton(1)->isEnabled(),
                                 bars->StyleButton(2)->isEnabled()};
    };
    EXPECT_EQ(stylesEnabled(), std::vector<bool>(3, false));

    bars->ImpedanceButton(2)->click();  // "Z', Z''"
    EXPECT_EQ(Legend().XaxisLabel, "Z'");
    EXPECT_EQ(Legend().YaxisLabel, "-Z''");
    EXPECT_EQ(Legend().Graphstyle1, 0);
    EXPECT_TRUE(Legend().XYequalscale);
    EXPECT_FALSE(bars->ImpedanceButton(0)->isChecked());
    EXPECT_FALSE(Shown(bars->LeftrightToolBar()));
    EXPECT_EQ(stylesEnabled(), std::vector<bool>(3, true));
    bars->ImpedanceButton(0)->click();  // "|Z|,Phi" again
    EXPECT_EQ(stylesEnabled(), std::vector<bool>(3, false));
    // Puts the button down again, so that the next click raises it.
    bars->ImpedanceButton(2)->click();

    // Raising the button that is down leaves none down: the amplitude view.
    bars->ImpedanceButton(2)->click();
    EXPECT_EQ(Legend().XaxisLabel, "Amplitude");
    EXPECT_EQ(Legend().Graphstyle1, 3);

    // A new set-up keeps the appearance the buttons show.
    bars->ImpedanceButton(3)->click();  // "Y', Y''"
    form->PrepareResultGraph();
    EXPECT_EQ(Legend().XaxisLabel, "Y'");
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(ResultSheetBarsTest, OnlyCyclicVoltammetryDrawsSegments) {
    SetUpFor(kCyclicVoltammetry);
    EXPECT_FALSE(Shown(bars->LogIToolBar()));
    EXPECT_TRUE(Shown(bars->Panel3()));
    EXPECT_FALSE(Shown(bars->PanelSetE()));
    EXPECT_TRUE(bars->CVplots1()->isEnabled());
    EXPECT_FALSE(bars->Setphase1()->isEnabled());
    for (int i : {0, 1, 2}) {
        SCOPED_TRACE(i);
        // Index 0 is the main graph, 1 and 2 the peripheral ones; the trace adds the index to a
        // failure message.
        TZtGraph* graph = i == 0 ? form->ResultGraph() : form->PeripheralGraph(i);
        EXPECT_TRUE(graph->SegmentLines);
    }
    // The same form goes on to another technique, so the flag has to be cleared and not merely
    // left unset.
    SetUpFor(kLinearSweep);
    EXPECT_FALSE(form->ResultGraph()->SegmentLines);
    EXPECT_FALSE(form->PeripheralGraph(2)->SegmentLines);
    EXPECT_FALSE(bars->CVplots1()->isEnabled());
}

TEST_F(ResultSheetBarsTest, SweepButtonsSetTheAxesAndHoldAcrossSetUps) {
    SetUpFor(kLinearSweep);
    EXPECT_TRUE(Shown(bars->LogIToolBar()));
    EXPECT_FALSE(Shown(bars->FRAToolBar1()));
    EXPECT_TRUE(Shown(bars->DCappearancebar()));
    bars->SweepButton(2)->click();  // "Log(I)/E"
    EXPECT_EQ(Legend().YaxisLabel, "Log(Current/A)");
    // Prepares again without choosing a technique; the logarithmic label shows that the pressed
    // button, not the default, decides the axes.
    form->PrepareResultGraph();
    EXPECT_EQ(Legend().YaxisLabel, "Log(Current/A)");
    bars->SweepButton(1)->click();  // "E/I"
    EXPECT_EQ(Legend().XaxisLabel, "Current");
    EXPECT_EQ(Legend().YaxisLabel, "Potential ");
}

TEST_F(ResultSheetBarsTest, ChargeButtonIsReleasedWhereTheViewHasNoCharge) {
    SetUpFor(kCyclicVoltammetry);
    QToolButton* charge = bars->ExtraPlotButton(4);
    // click() does nothing on a disabled button, so the test stops here rather than fail
    // misleadingly below.
    ASSERT_TRUE(charge->isEnabled());
    charge->click();
    EXPECT_TRUE(charge->isChecked());
    EXPECT_TRUE(form->Result().ChargePlotShown());
    // Compares addresses: the graph must be attached to the form's own charge container, not to a
    // copy.
    EXPECT_EQ(form->PeripheralGraph(1)->DataContainer(), &form->Containers().ChargeData);

    SetUpFor(kChronoPotentiometry);
    // The charge button was down before the switch; it must be both disabled and released, with
    // button 0 taking over.
    EXPECT_FALSE(charge->isEnabled());
    EXPECT_FALSE(charge->isChecked());
    EXPECT_TRUE(bars->ExtraPlotButton(0)->isChecked());

    // " X " hides the extra panel.
    bars->ExtraPlotButton(0)->click();
    EXPECT_FALSE(Shown(form->PeripheralGraph(1)->parentWidget()));
    // A switch the data manager asks for shows on the buttons.
    form->Result().SetExtraPlot(2);
    EXPECT_TRUE(bars->ExtraPlotButton(2)->isChecked());
    EXPECT_EQ(form->PeripheralGraph(1)->DataContainer(), &form->Containers().ocpdata);
}

TEST_F(ResultSheetBarsTest, SetValueEditTakesTheTransientsBoundsAndUnit) {
    SetUpFor(kChronoAmperometryTechnique);
    EXPECT_TRUE(Shown(bars->Panel3()));
    EXPECT_TRUE(Shown(bars->PanelSetE()));
    EXPECT_EQ(bars->Label31()->text(), "V");
    const long double emax = form->GetChannel(0).Record().MaxPotential();
    EXPECT_EQ(bars->ApplyCAEdit()->max_value, emax);
    EXPECT_EQ(bars->ApplyCAEdit()->min_value, -emax);
    // The Apply command reads this edit.
    bars->ApplyCAEdit()->setText("0.25");
    // 0.25 is exact in binary, so the parsed text can be compared without a tolerance.
    EXPECT_EQ(form->Result().SetValueEditValue(), 0.25L);

    // Set before the set-up, which derives the edit's limit from the range.
    Param("Current Range").Working.Index = 3;
    SetUpFor(kChronoPotentiometry);
    EXPECT_EQ(bars->Label31()->text(), "A");
    // Range 3 is 10 mA full scale; the edit allows four times that.
    EXPECT_NEAR(static_cast<double>(bars->ApplyCAEdit()->max_value), 0.04, 1e-15);
    EXPECT_FALSE(bars->ApplyCAEdit()->CheckText("0.05"));
}

TEST_F(ResultSheetBarsTest, PagesFollowTheTechniqueAndTheExtraPlot) {
    QTabWidget* pages = form->PageControl1();
    const int escan = pages->indexOf(bars->EscanFRASheet());
    // indexOf() gives -1 for a page that is not in the widget, and the hidden check below would
    // then pass for the wrong reason.
    ASSERT_GE(escan, 0);
    SetUpFor(kImpedancePotentialScan);
    EXPECT_TRUE(pages->isTabVisible(escan));
    SetUpFor(kImpedance);
    EXPECT_FALSE(pages->isTabVisible(escan));

    QTabWidget* side = bars->PageControl5();
    const int chan = side->indexOf(bars->ChanSheet());
    EXPECT_FALSE(side->isTabVisible(chan));
    bars->ExtraPlotButton(1)->click();  // "Ain"
    EXPECT_TRUE(side->isTabVisible(chan));
    bars->ExtraPlotButton(5)->click();  // "Rs"
    EXPECT_FALSE(side->isTabVisible(chan));
}

TEST_F(ResultSheetBarsTest, DialogsReachTheActiveChannelUntilTheWindowCloses) {
    // Stops the test on null, since the following lines dereference the active channel.
    ASSERT_EQ(ActiveChannel() != nullptr, true);
    EXPECT_EQ(ActiveChannel()->ResultCount(), form->GetChannel(0).ResultList().Count());

    SetUpFor(kCyclicVoltammetry);
    bars->ExtraPlotButton(4)->click();
    bars->IdensityToolButton()->click();
    // The label is checked after a redraw requested through the active channel, the route a dialog
    // takes.
    ActiveChannel()->RedrawGraphs();
    EXPECT_EQ(form->PeripheralGraph(1)->Graphattributes().mlegends.YaxisLabel, "Charge Density");

    // Closing the window must clear the active channel. The bars pointer is not used after this,
    // and the second reset in TearDown finds an empty pointer.
    form.reset();
    EXPECT_EQ(ActiveChannel(), nullptr);
}

TEST_F(ResultSheetBarsTest, AllExtraDataShowsEveryResultsFirstExtraCurve) {
    TkxResultlist& results = form->GetChannel(0).ResultList();
    // Results, lines and points count from 1. Each result gets one point, with different values,
    // before the button gathers them.
    results.GetResult(1).OcpLines.GetLine(1)->Append(1, 5, 0);
    results.GetResult(2).OcpLines.GetLine(1)->Append(2, 7, 0);
    SetUpFor(kCyclicVoltammetry);
    bars->ExtraPlotButton(2)->click();  // "ocp"
    bars->AllExtraButton()->click();
    EXPECT_TRUE(messages.Messages().empty());
    TZtdata& ocp = form->Containers().ocpdata;
    // Guards the reads below, which need both lines.
    ASSERT_EQ(ocp.LineCount(), 2);
    EXPECT_EQ(ocp.GetValue(2, 1, 1), 5.0L);
    EXPECT_EQ(ocp.GetValue(2, 2, 1), 7.0L);
}

}  // namespace
