// The current-interrupt, solar-cell, electrolysis, corrosion, noise and harmonics windows
// opened by the main window's openers on results that the simulated instrument measured on a
// known cell; each window's figure is the cell's.
#include <gmock/gmock.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/ci_view.h"
#include "analysis/ui/corrosion_form.h"
#include "analysis/ui/current_interrupt_view.h"
#include "analysis/ui/ecn_form.h"
#include "analysis/ui/electrolysis_report_form.h"
#include "analysis/ui/harmonics_form.h"
#include "analysis/ui/solar_cell_form.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
#include "graph/z_data.h"
#include "instrument/qvb_bdirect.h"
#include "parameters/ui/tkedit.h"
#include "platform/number_text.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/program_instruments_cells.h"
#include "simulator/run_model.h"
#include "tests/app/ui/graph_menu_test_support.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

using simulator::CellModel;
using testing::IsEmpty;

constexpr std::uint8_t kRange100uA = 5;

class AnalysisWindowsBTest : public gui_form_test::GuiFormTest {
protected:
    // The cell goes before its instrument.
    void TearDown() override {
        answers_.reset();
        model_.reset();
        GuiFormTest::TearDown();
    }

    // Connects one simulated instrument on the cell and runs the method to its end.
    void Measure(const CellModel& cell, const std::function<void(Tmethodparameters&)>& method) {
        simulator::SimulatedInstrument& instrument = Attach("KXA90001");
        model_ = std::make_unique<simulator::RunModel>(instrument, clock, cell);
        answers_ = std::make_unique<simulator::DirectAnswers>(instrument, *model_, clock);
        Make();
        form->ConnectSpeedButton()->click();
        Ttorvane0& channel = form->GetChannel(0);
        ASSERT_EQ(channel.State(), ChannelState::Idle);
        method(channel.GetMethodParameters());
        ASSERT_NO_FATAL_FAILURE(RunToEnd());
        ASSERT_GE(channel.ResultList().Count(), 1);
    }

    TD_result& Current() { return form->GetChannel(0).ResultList().GetCurrentResult(); }

    // Opens the window and runs what the user does in it, then lets it close.
    template <class Window>
    void Open(ToolWindow which, const std::function<void(Window&)>& use) {
        bool shown = false;
        form->RunModal = [&](QDialog& dialog) {
            auto* window = dynamic_cast<Window*>(&dialog);
            ASSERT_NE(window, nullptr);
            shown = true;
            use(*window);
            window->close();
        };
        ASSERT_TRUE(form->ToolWindows().Available(which));
        form->ToolWindows().Open(which);
        EXPECT_TRUE(shown);
    }

    std::unique_ptr<simulator::RunModel> model_;
    std::unique_ptr<simulator::DirectAnswers> answers_;
};

// A slow sweep of +-20 mV about Ecorr over a Butler-Volmer electrode behind 10 ohm: the slope
// analysis gives Rp = Rs + ba bc / (ln 10 icorr (ba + bc)).
TEST_F(AnalysisWindowsBTest, CorrosionWindowFindsThePolarisationResistanceOfTheElectrode) {
    const simulator::CorrodingElectrode electrode{-0.45L, 1e-5L, 0.1L, 0.12L};
    Measure(CellModel::Corroding(electrode, 10.0L, 1e-9L), [](Tmethodparameters& m) {
        run_model_test::LinearSweep(m);
        translator_test::ParamAt(m, "E start").Working.Value = -0.47;
        translator_test::ParamAt(m, "E end").Working.Value = -0.43;
        translator_test::ParamAt(m, "E step").Working.Value = 0.001;
        translator_test::ParamAt(m, "Scanrate").Working.Value = 0.001;
        translator_test::ParamAt(m, "Current Range").Working.Index = kRange100uA;
    });
    const double rp = 10.0 + 0.1 * 0.12 / (std::log(10.0) * 1e-5 * 0.22);
    Open<TCorrosionForm>(ToolWindow::CorrosionRate, [&](TCorrosionForm& window) {
        window.SlopeButton()->click();
        EXPECT_EQ(window.StatusBar()->text(), "Slope Analysis");
    });
    Tmethodparameters& set = *Current().OptionSet.ParamByName("Corrosion").ChildSet;
    EXPECT_TRUE(Current().OptionSet.ParamByName("Corrosion").Working.Flag);
    // 1 % for the curvature of the exponentials over the 17 mV of the fit.
    EXPECT_NEAR(set.ParamByName("Corrosion results.Slope_Rp").Working.Value / rp, 1.0, 0.01);
    EXPECT_NEAR(set.ParamByName("Corrosion results.Slope_Ecorr").Working.Value, -0.45, 0.002);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// A corrosion rate monitor stores Rp against time: "Corrosion rate" read it as current against
// potential (kA against 50..150 V) and "Equivalent circuit" finds no spectrum in it. Chosen from
// the analysis menu, each says so and opens nothing, and the result gets no corrosion analysis.
TEST_F(AnalysisWindowsBTest, WindowsThatCannotReadAMonitorResultSaySoAndOpenNothing) {
    Measure(simulator::ProgramCellNamed("corrosion"), [](Tmethodparameters& m) {
        using translator_test::ParamAt;
        translator_test::SetHeader(m, 5, 6, 0);
        translator_test::UseOnly(m, {"Duration", "Repeat interval", "E start", "E end", "E step",
                                     "Scanrate", "Current Range"});
        ParamAt(m, "Duration").Working.IntValue = 1;
        ParamAt(m, "Repeat interval").Working.IntValue = 20;
        ParamAt(m, "E start").Working.Value = 0.01;
        ParamAt(m, "E end").Working.Value = -0.01;
        ParamAt(m, "E step").Working.Value = 0.001;
        ParamAt(m, "Scanrate").Working.Value = 0.002;
        ParamAt(m, "Current Range").Working.Index = run_model_test::kRange10uA;
    });
    ASSERT_GE(Current().Count(), 1);
    form->resize(1366, 768);
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    QApplication::processEvents();
    form->RunModal = [](QDialog&) { FAIL() << "no window may open"; };
    auto* analysis = form->findChild<QToolButton*>("analyisToolButton");
    ASSERT_NE(analysis, nullptr);
    const QPoint arrow(analysis->width() - 3, analysis->height() / 2);
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(*analysis, arrow, "Corrosionlinsweep"));
    ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(*analysis, arrow, "EquivalentCircuit"));
    std::vector<std::string> texts;
    for (const platform::Message& m : messages.Messages()) texts.push_back(m.text);
    EXPECT_THAT(texts,
                testing::ElementsAre(
                    "Corrosion rate analyses a sweep of current against potential and cannot read "
                    "the current result (Corrosion Rate Monitor, Corrosion): choose a linear "
                    "sweep, Polarization Resistance, Tafel Plot, Potentiodynamic or Cyclic "
                    "Polarization result",
                    "Equivalent circuit analyses an impedance spectrum and cannot read the current "
                    "result (Corrosion Rate Monitor, Corrosion): choose an impedance result"));
    Current().OptionSet.RebuildIndex();
    EXPECT_FALSE(Current().OptionSet.ParamByName("Corrosion").Working.Flag);
}

// The solar cell delivers 30 mA at short circuit; the direct evaluation reads it off the sweep.
TEST_F(AnalysisWindowsBTest, SolarCellWindowReadsTheShortCircuitCurrent) {
    Measure(CellModel::Solar(simulator::SolarCellDiode{}), [](Tmethodparameters& m) {
        run_model_test::LinearSweep(m);
        translator_test::ParamAt(m, "E start").Working.Value = 0.0;
        translator_test::ParamAt(m, "E end").Working.Value = 0.7;
        translator_test::ParamAt(m, "Current Range").Working.Index = 2;  // 100 mA
    });
    Open<TSolarCellForm>(ToolWindow::SolarCell, [&](TSolarCellForm& window) {
        window.ModelChoice()->SetItemIndex(2);
        window.CalcButton()->click();
    });
    Tmethodparameters& group = *Current().OptionSet.ParamByName("Solarcell").ChildSet;
    group.RebuildIndex();
    // At 0 V the shunt takes nothing and the diode next to nothing: Isc = Iph less Rs effects.
    EXPECT_NEAR(group.ParamByName("Isc").Working.Value / 0.03, 1.0, 0.01);
    EXPECT_GT(group.ParamByName("Eoc").Working.Value, 0.4);
    // The sweep runs past Eoc, where the cell takes power: the maximum power point is the most
    // it delivers, less than Isc Eoc.
    EXPECT_GT(group.ParamByName("FF").Working.Value, 0.5);
    EXPECT_LT(group.ParamByName("FF").Working.Value, 1.0);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// 0.2 V for 1 s and -0.3 V for 0.5 s on 1 kohm: the currents are E / R and the charge is
// 0.2 mA x 1 s - 0.3 mA x 0.5 s = 50 uC.
TEST_F(AnalysisWindowsBTest, ElectrolysisReportGivesTheResistorsCurrentAndCharge) {
    Measure(CellModel::Resistor(1000), run_model_test::Chronoamperometry);
    Open<TElectrolysisReportform>(ToolWindow::Electrolysis, [&](TElectrolysisReportform& window) {
        const QStringList lines = window.Memo()->toPlainText().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 4);
        // The first point is the current at 0.2 V, not the potential it was measured at.
        ASSERT_TRUE(lines[0].startsWith("Start current = "));
        const long double start = platform::StrToFloat(lines[0].mid(16, 9).toStdString());
        EXPECT_NEAR(static_cast<double>(start) / 2e-4, 1.0, 0.01);
        EXPECT_EQ(lines[1], "End current   = -3.000E-04 A");
        ASSERT_TRUE(lines[2].startsWith("Total Charge  = "));
        const long double charge = platform::StrToFloat(lines[2].mid(16, 9).toStdString());
        // One interval of the 150 is the instrument's first point, taken after 10 ms.
        EXPECT_NEAR(static_cast<double>(charge) / 5e-5, 1.0, 0.01);
    });
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

struct NoiseCase {
    const char* name;
    simulator::CellNoise noise;
    int view;  // "Inoise St.dev" or "Enoise St.dev"
    double density;
};

class NoiseWindowTest : public AnalysisWindowsBTest,
                        public testing::WithParamInterface<NoiseCase> {};

// A noise recording of a cell whose current or potential readings scatter with white noise
// of a known density: each reading over 10 ms scatters by density / sqrt(2 x 10 ms), which the
// segments' standard deviation gives back; closing leaves the record as it was.
TEST_P(NoiseWindowTest, GivesTheNoiseOfTheCell) {
    const NoiseCase& c = GetParam();
    Measure(CellModel::Resistor(1000).WithNoise(c.noise), [](Tmethodparameters& m) {
        using namespace translator_test;
        SetHeader(m, 2, 3, 0);
        UseOnly(m, {"Interval time", "Run time", "Current Range"});
        ParamAt(m, "Interval time").Working.Value = 0.01;
        ParamAt(m, "Run time").Working.Value = 5.0;
        ParamAt(m, "Current Range").Working.Index = run_model_test::kRange1mA;
    });
    const long double first = Current().Get(2, 1);
    Open<TECNform>(ToolWindow::NoiseAnalysis, [&](TECNform& window) {
        window.SegmentGroup()->SetItemIndex(c.view);
        window.SegmentSize()->setText("2");
        window.timeanalysisButtonClick();
        ASSERT_EQ(window.RpiData().GetLine(1)->Count(), 2);
        // 200 samples per segment: a deviation is good to some 5 %.
        for (int s = 1; s <= 2; ++s)
            EXPECT_NEAR(static_cast<double>(window.RpiData().GetValue(2, 1, s)) /
                            (c.density / std::sqrt(0.02)),
                        1.0, 0.15);
    });
    EXPECT_TRUE(Current().OptionSet.ParamByName("ECN").Working.Flag);
    EXPECT_EQ(Current().Get(2, 1), first);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(AnalysisWindowsBTest, NoiseWindowTest,
                         testing::Values(NoiseCase{"CurrentNoise", {1e-7L, 0.0L, 7}, 0, 1e-7},
                                         NoiseCase{"PotentialNoise", {0.0L, 1e-3L, 7}, 1, 1e-3}),
                         [](const testing::TestParamInfo<NoiseCase>& info) {
                             return std::string(info.param.name);
                         });

// An impedance scan of a resistor records one period per point: the fundamental's modulus is
// R, a linear cell has no odd harmonics, and "Zcor" lands in the main window's overlay.
TEST_F(AnalysisWindowsBTest, HarmonicsWindowShowsTheResistorsImpedance) {
    Measure(CellModel::Resistor(100), [](Tmethodparameters& m) {
        run_model_test::ImpedanceScan(m, {1000, 100});
    });
    ASSERT_GE(Current().OscLines.Count(), 1);
    TZtdata& overlay = form->Containers().overlayresultdata;
    const std::int32_t overlays = overlay.LineCount();
    Open<THarmoniicsForm>(ToolWindow::SpectralAnalysis, [&](THarmoniicsForm& window) {
        TZtContainer& view = *window.FreqGraph()->DataContainer();
        ASSERT_GE(view.GetLine(1)->Count(), 1);
        EXPECT_NEAR(static_cast<double>(view.GetValue(2, 1, 1)) / 100.0, 1.0, 0.02);
        window.ShowView(2);  // "Eodd%"
        EXPECT_LT(static_cast<double>(view.GetValue(2, 1, 1)), 1.0);
        window.ShowView(7);
    });
    EXPECT_EQ(overlay.LineCount(), overlays + 1);
    EXPECT_THAT(messages.Messages(), IsEmpty());
}

// The transient comes through the channel's direct-control exchange, each pair converted with
// the channel's calibration on the range and gains the instrument reports for its present
// reading (the simulated instrument's gain stage is 0), not on the run's last point's.
TEST_F(AnalysisWindowsBTest, CurrentInterruptWindowConvertsTheInstrumentsSamples) {
    Measure(CellModel::Resistor(1000), run_model_test::Chronoamperometry);
    Ttorvane0& channel = form->GetChannel(0);
    channel.InstrumentControl().SetCurrentRange(kRange100uA);
    ASSERT_NE(channel.DataManager().LatestRecord().currentRange, kRange100uA);
    // Bytes counting up from 0: pair k holds the words 4k + (4k + 1) * 256 and (4k + 2) +
    // (4k + 3) * 256.
    std::vector<std::uint8_t> block(200);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i);
    instruments.back()->SetExtendedBlock(218, block);
    Open<TCurrIntrView>(ToolWindow::CurrentInterrupt, [&](TCurrIntrView& window) {
        window.ApplyButton()->click();
        const TZtLine& transient = *window.SignalData().GetLine(1);
        ASSERT_EQ(transient.Count(), 50);
        const int k = 7;
        const auto word = [](int low) { return static_cast<std::uint16_t>(low + (low + 1) * 256); };
        EXPECT_EQ(transient.Get(2, k + 1),
                  channel.DataCalc().RawToCurrent(word(4 * k), kRange100uA, 0));
        EXPECT_EQ(transient.Get(3, k + 1), channel.DataCalc().RawToPotential(word(4 * k + 2), 0));
        EXPECT_EQ(window.Memo()->toPlainText().split(QLatin1Char('\n')).size(), 4);
    });
}

// An instrument that answers the transient with fewer bytes than asked: the exchange failed,
// and no samples of an earlier transient are evaluated as this one's.
TEST_F(AnalysisWindowsBTest, CurrentInterruptWindowRefusesAShortReply) {
    Measure(CellModel::Resistor(1000), run_model_test::Chronoamperometry);
    form->GetChannel(0).DirectControl().ReadCurrentInterrupt(50, 2);
    instruments.back()->SetExtendedBlock(218, std::vector<std::uint8_t>(40, 0x55));
    Open<TCurrIntrView>(ToolWindow::CurrentInterrupt, [&](TCurrIntrView& window) {
        window.ApplyButton()->click();
        EXPECT_EQ(window.SignalData().GetLine(1)->Count(), 0);
        EXPECT_TRUE(window.Memo()->toPlainText().isEmpty());
    });
    EXPECT_THAT(messages.Messages(),
                testing::ElementsAre(platform::Message{platform::MessageKind::Error,
                                                       kCurrentInterruptReadFailedText}));
}

// Every graph of these windows takes the main window's graph pop-up menu, so that its
// options, axes and appearance can be reached: a right click opens it naming that graph.
TEST_F(AnalysisWindowsBTest, RightClickOnEveryGraphOpensTheGraphMenu) {
    Measure(CellModel::Resistor(1000), run_model_test::Chronoamperometry);
    for (ToolWindow which :
         {ToolWindow::CurrentInterrupt, ToolWindow::SolarCell, ToolWindow::Electrolysis,
          ToolWindow::NoiseAnalysis, ToolWindow::SpectralAnalysis}) {
        SCOPED_TRACE(static_cast<int>(which));
        Open<QDialog>(which, [&](QDialog& window) {
            graph_menu_test::ExpectEveryGraphOpensMenu(window, *form->GraphOptionpopup());
        });
    }
}

// The corrosion window reads sweeps only, so its graph is tried on one.
TEST_F(AnalysisWindowsBTest, RightClickOnTheCorrosionGraphOpensTheGraphMenu) {
    Measure(CellModel::Resistor(1000), run_model_test::LinearSweep);
    Open<QDialog>(ToolWindow::CorrosionRate, [&](QDialog& window) {
        graph_menu_test::ExpectEveryGraphOpensMenu(window, *form->GraphOptionpopup());
    });
}

TEST_F(AnalysisWindowsBTest, WindowsOfAnEmptyResultSaySoInsteadOfOpening) {
    Make();
    form->RunModal = [](QDialog&) { FAIL() << "no window may open"; };
    form->ToolWindows().Open(ToolWindow::CorrosionRate);
    form->ToolWindows().Open(ToolWindow::Electrolysis);
    EXPECT_EQ(messages.Messages().size(), 2u);
}

}  // namespace
