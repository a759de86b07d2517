// The peak, edit, ohmic-drop, phase, CV, curve and level windows opened through the main
// window's openers on results measured on the simulated instrument, each checked against the
// elements of the simulated cell.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/curve_analysis.h"
#include "analysis/level_analysis.h"
#include "analysis/smooth_editor.h"
#include "analysis/ui/curve_fit_form.h"
#include "analysis/ui/cv_time_form.h"
#include "analysis/ui/endpoint_form.h"
#include "analysis/ui/ir_correction_form.h"
#include "analysis/ui/manualpeak.h"
#include "analysis/ui/peaks_form.h"
#include "analysis/ui/phase_dialog.h"
#include "analysis/ui/smooth_form.h"
#include "app/tool_windows.h"
#include "app/ui/graph_option_menu.h"
#include "app/ui/gui_form.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/scan_list_widget.h"
#include "channel/torvane0.h"
#include "data/kxresultlist.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "numerics/k_analysis.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/tkedit.h"
#include "platform/number_text.h"
#include "simulator/direct_answers.h"
#include "simulator/program_instruments_cells.h"
#include "simulator/run_model.h"
#include "tests/app/ui/graph_menu_test_support.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/graph/column_test_support.h"

namespace {

using graph_test::Column;

// The program's simulated cells: "redox" has E0 = 0.25 V, "resistor" is 1 kOhm.
constexpr long double kFormalPotential = 0.25L;
constexpr long double kResistor = 1000;

class AnalysisWindowsOnMeasuredResults : public gui_form_test::GuiFormTest {
protected:
    void TearDown() override {
        form.reset();
        answers.reset();
        model.reset();
        GuiFormTest::TearDown();
    }

    // The window connected to an instrument with the named cell, the technique chosen.
    void Connect(const char* cell, const QString& group, const QString& technique) {
        simulator::SimulatedInstrument& instrument = Attach("KXA90001");
        model = std::make_unique<simulator::RunModel>(instrument, clock,
                                                      simulator::ProgramCellNamed(cell));
        answers = std::make_unique<simulator::DirectAnswers>(instrument, *model, clock);
        Make();
        form->show();
        form->ConnectSpeedButton()->click();
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
        ChooseTechnique(group, technique);
        form->RunModal = [this](QDialog& dialog) {
            ASSERT_TRUE(act) << "a window opened that the test did not expect";
            act(dialog);
        };
    }
    // Starts the method and polls as the window's timer does until the run has ended.
    void Measure() {
        form->StartAction()->trigger();
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Measuring);
        for (int tick = 0; tick < 3000 && form->GetChannel(0).State() == ChannelState::Measuring;
             ++tick) {
            clock.Advance(200);
            ASSERT_TRUE(QMetaObject::invokeMethod(form->PollTimer(), "timeout"));
            QApplication::processEvents();
        }
        ASSERT_EQ(form->GetChannel(0).State(), ChannelState::Idle);
        ASSERT_GE(Result().Count(), 3);
    }
    TD_result& Result() { return form->ActiveResultList()->GetCurrentResult(); }
    void ShowResultPage() {
        form->PageControl1()->setCurrentWidget(form->ResultSheet());
        QApplication::processEvents();
    }
    // The result page's "Analysis" button: its left part runs the analysis of the current
    // result, its arrow at the right opens the menu.
    QToolButton& AnalysisButton() {
        auto* analysis = form->ResultBars()->findChild<QToolButton*>("analyisToolButton");
        EXPECT_NE(analysis, nullptr);
        return *analysis;
    }
    void ClickAnalysis() {
        QToolButton& analysis = AnalysisButton();
        gui_form_test::Click(&analysis, QPoint(4, analysis.height() / 2));
        QApplication::processEvents();
    }
    QPoint AnalysisArrow() {
        return QPoint(AnalysisButton().width() - 3, AnalysisButton().height() / 2);
    }
    // Cycles (one by default) over the redox couple from 0.8 V down to -0.3 V at 0.1 V/s.
    void MeasureRedoxCycle(std::int32_t scans = 1) {
        Connect("redox", "CyclicVoltammetry", "Standard");
        Param("N scans").Working.IntValue = scans;
        Param("Scanrate").Working.Value = 0.1;
        Param("Vertex 1").Working.Value = 0.8;
        Param("Vertex 2").Working.Value = -0.3;
        Measure();
    }

    // Two scans 0 -> 0.6 -> -0.1 -> 0 V over the redox couple in 10 mV steps at 0.1 V/s: the
    // vertex lies off the middle row, and the first scan starts from rest.
    void MeasureOffCentreCycles() {
        Connect("redox", "CyclicVoltammetry", "Standard");
        Param("N scans").Working.IntValue = 2;
        Param("Scanrate").Working.Value = 0.1;
        Param("E start").Working.Value = 0;
        Param("Vertex 1").Working.Value = 0.6;
        Param("Vertex 2").Working.Value = -0.1;
        Param("E step").Working.Value = 0.01;
        Measure();
    }

    // A chronoamperometry over the resistor: five levels of `seconds` each at these potentials.
    void MeasureStaircase(const std::vector<double>& potentials, double seconds, double interval) {
        Connect("resistor", "Transients", "ChronoAmperometry");
        Tmethodparameters& method = form->GetChannel(0).GetMethodParameters();
        method.RebuildIndex();
        ASSERT_EQ(Param("Levels").Working.Rows, static_cast<std::int32_t>(potentials.size()));
        for (std::size_t i = 1; i <= potentials.size(); ++i) {
            const std::string row = "[" + std::to_string(i) + "]";
            method.ParamByName("Levels.E" + row).Working.Value = potentials[i - 1];
            method.ParamByName("Levels.time" + row).Working.Value = seconds;
        }
        Param("Interval time").Working.Value = interval;
        Measure();
    }
    // The channel's settings of an analysis ("Levels", "Peaks"), which a result whose analysis
    // is off starts from.
    Tmethodparameters& ChannelSettings(const char* analysis) {
        Toptionresults& channelOptions = form->GetChannel(0).OptionResults();
        channelOptions.RebuildIndex();
        Tmethodparameters& settings = *channelOptions.ParamByName(analysis).ChildSet;
        settings.RebuildIndex();
        return settings;
    }
    Tmethodparameters& LevelSettings() { return ChannelSettings("Levels"); }
    // The Analysis button's peak search takes them too.
    Tmethodparameters& PeakSettings() { return ChannelSettings("Peaks"); }

    // The current of peak label k of the result graph in A, read from its text ("188.045 µA").
    long double LabelledCurrent(std::int32_t k) {
        const std::string text = form->Containers().peakdata.LabelList().GetLabel(k)->Text;
        const std::size_t blank = text.find(' ');
        const long double value = platform::StrToFloat(text.substr(0, blank));
        const std::string unit = text.substr(blank + 1);
        if (unit == "A") return value;
        if (unit == "mA") return value * 1e-3L;
        if (unit == "\u00B5A" || unit == "uA") return value * 1e-6L;
        ADD_FAILURE() << text;
        return value;
    }
    // "Smooth all data" from the result page's Edit button.
    void SmoothAllData() {
        auto* edit = form->findChild<QToolButton*>("editToolButton");
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(
            gui_form_test::ChooseFromButtonMenu(*edit, edit->rect().center(), "Smoothdata"));
    }
    // The current result's points as the export writes them: x and y are the two columns
    // before the last of each row of numbers.
    struct ExportedPoints {
        std::vector<long double> x;
        std::vector<long double> y;
        // The row at potential e on a rising sweep or a falling one (0-based).
        std::size_t RowAt(long double e, bool rising) const {
            std::size_t best = 0;
            long double distance = 1e9L;
            for (std::size_t r = 1; r + 1 < x.size(); ++r) {
                if ((x[r + 1] > x[r - 1]) != rising) continue;
                if (std::fabs(x[r] - e) < distance) {
                    distance = std::fabs(x[r] - e);
                    best = r;
                }
            }
            EXPECT_LT(distance, 1e-4L) << static_cast<double>(e);
            return best;
        }
        // How far the point at the top stands out of the straight line between the points at
        // the ends, all three on the peak's sweep: an anodic peak lies on a rising sweep, a
        // cathodic one on a falling sweep.
        long double Height(const Tpeak& peak) const {
            const bool rising = peak.RightX > peak.LeftX;
            const std::size_t left = RowAt(peak.LeftX, rising);
            const std::size_t top = RowAt(peak.TopX, rising);
            const std::size_t right = RowAt(peak.RightX, rising);
            const long double base =
                y[left] + (y[right] - y[left]) * (x[top] - x[left]) / (x[right] - x[left]);
            return rising ? y[top] - base : base - y[top];
        }
    };
    ExportedPoints ExportCurrent() {
        const std::filesystem::path exported = temp / "exported.txt";
        form->ActiveResultList()->ExportCurrentAsText(exported);
        ExportedPoints points;
        std::ifstream file(exported);
        std::string row;
        while (std::getline(file, row)) {
            std::istringstream fields(row);
            std::vector<long double> numbers;
            for (std::string field; fields >> field;) {
                long double v = 0;
                if (!platform::TryStrToFloat(field, v)) break;
                numbers.push_back(v);
            }
            if (numbers.size() < 3) continue;
            points.x.push_back(numbers[numbers.size() - 3]);
            points.y.push_back(numbers[numbers.size() - 2]);
        }
        EXPECT_EQ(static_cast<std::int32_t>(points.x.size()), Result().Count());
        return points;
    }

    // The window's push button with that text, or nullptr.
    static QPushButton* FindButton(QWidget& window, const char* text) {
        for (QPushButton* button : window.findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8(text)) return button;
        return nullptr;
    }

    // Opens the window through its opener; `drive` runs while it is shown.
    template <typename Window>
    void OpenAndDrive(ToolWindow which, const std::function<void(Window&)>& drive) {
        ASSERT_TRUE(form->ToolWindows().Available(which));
        bool shown = false;
        act = [&](QDialog& dialog) {
            auto* window = dynamic_cast<Window*>(&dialog);
            ASSERT_NE(window, nullptr);
            shown = true;
            drive(*window);
        };
        form->ToolWindows().Open(which);
        act = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
    std::function<void(QDialog&)> act;
};

TEST_F(AnalysisWindowsOnMeasuredResults, CyclicVoltammogramOfTheRedoxCouple) {
    ASSERT_NO_FATAL_FAILURE(MeasureRedoxCycle());
    const std::vector<long double> y = Column(Result(), 2);

    // The automatic search finds the anodic peak: a reversible couple has it 28.5 mV above E0,
    // here moved up by the drop over the 50 ohm in series (less than 25 mV).
    OpenAndDrive<TPeakSearchForm>(ToolWindow::PeakSearch, [&](TPeakSearchForm& window) {
        window.Button1Click();
        EXPECT_GE(window.PeakGrid()->rowCount(), 3);
        window.accept();
    });
    Tpeaklist& peaks = Result().PeakList;
    long double anodic = -10;
    for (std::int32_t k = 1; k <= peaks.Count(); ++k)
        if (peaks.Peak(k).Height > 0) anodic = std::max(anodic, peaks.Peak(k).TopX);
    EXPECT_NEAR(anodic, kFormalPotential + 0.0285L + 0.0125L, 0.02L);
    EXPECT_TRUE(Result().OptionSet.ParamByName("Peaks").Working.Flag);
    EXPECT_GT(form->Containers().peakdata.LineCount(), 0);
    // The search's settings became the channel's, which the next result starts from.
    Toptionresults& channelOptions = form->GetChannel(0).OptionResults();
    channelOptions.RebuildIndex();
    EXPECT_TRUE(channelOptions.ParamByName("Peaks").Working.Flag);

    // Two clicks on the reverse sweep round the cathodic peak add it by hand; the two peaks
    // lie symmetrically about E0.
    const std::int32_t before = peaks.Count();
    OpenAndDrive<Tgetmanualpeaks>(ToolWindow::ManualPeaks, [&](Tgetmanualpeaks& window) {
        window.ReverseBox()->setChecked(true);
        window.PointPicked(kFormalPotential + 0.2L, 0);
        window.PointPicked(kFormalPotential - 0.35L, 0);
        window.Button2Click();
        window.accept();
    });
    ASSERT_EQ(peaks.Count(), before + 1);
    const Tpeak& cathodic = peaks.Peak(before + 1);
    EXPECT_LT(cathodic.Height, 0);
    EXPECT_NEAR((anodic + cathodic.TopX) / 2, kFormalPotential, 0.015L);

    // The time view: 10 mV at 0.1 V/s is one point every 0.1 s.
    OpenAndDrive<TCVtimeForm>(ToolWindow::CvPlots, [&](TCVtimeForm& window) {
        window.Views()->button(1)->click();
        EXPECT_NEAR(window.Shown().GetLine(1)->Get(1, 1), 0.1L, 0.002L);
        window.accept();
    });

    // Undo after a drag and a smoothing restores the result's y; cancel leaves it.
    OpenAndDrive<TSmoothForm>(ToolWindow::EditData, [&](TSmoothForm& window) {
        window.Editor().WorkingCopy().Put(2, 5, 1);
        window.Levels()->button(3)->click();
        window.undoButtonClick();
        EXPECT_EQ(Column(window.Editor().WorkingCopy(), 2), y);
        window.reject();
    });
    EXPECT_EQ(Column(Result(), 2), y);

    OpenAndDrive<Tphasedialog>(ToolWindow::SetPhase, [&](Tphasedialog& window) {
        window.TrackBar()->setValue(45);
        window.accept();
    });
    EXPECT_EQ(form->ResultGraph()->Graphattributes().maxisoutlook.TransOffset, 45);
}

// A voltammogram whose vertex lies off its middle row: 0 -> 0.6 -> -0.1 -> 0 V in 10 mV steps
// at 0.1 V/s rises 60 steps and falls 70, and where its end meets its start the reordered curve
// may step back a little. Each sweep's peak is measured on its own sweep, as the result page's
// search finds it, with the mark on the reverse scan or without.
TEST_F(AnalysisWindowsOnMeasuredResults, PeakfindAdvancedMeasuresEachPeakOnItsOwnSweep) {
    ASSERT_NO_FATAL_FAILURE(MeasureOffCentreCycles());

    // The second scan is the current result, titled as the scan list names it; the main
    // graph's title is the method's.
    ASSERT_EQ(form->ActiveResultList()->Count(), 2);
    const std::string scanTitle = "scan 2";
    ASSERT_EQ(Result().Title, scanTitle);

    // The result page's search on the result itself.
    Tpeaklist page;
    Tpeakanalysisparameters pageSet;
    pageSet.RebuildIndex();
    page.Search(Result(), pageSet);
    ASSERT_EQ(page.Count(), 2);

    const auto expectBothPeaks = [&](Tpeaklist& peaks) {
        ASSERT_EQ(peaks.Count(), 2);
        const Tpeak& anodic = peaks.Peak(1);
        const Tpeak& cathodic = peaks.Peak(2);
        // The couple's peaks lie symmetrically about E0, the anodic one above it.
        EXPECT_NEAR(anodic.TopX, 0.300L, 0.005L);
        EXPECT_NEAR((anodic.TopX + cathodic.TopX) / 2, kFormalPotential, 0.01L);
        // Both ends of each peak lie on its own sweep: rising x round the anodic top, falling
        // x round the cathodic one. Against the reverse sweep the anodic height read 432 uA.
        EXPECT_LT(anodic.LeftX, anodic.TopX);
        EXPECT_GT(anodic.RightX, anodic.TopX);
        EXPECT_GT(cathodic.LeftX, cathodic.TopX);
        EXPECT_LT(cathodic.RightX, cathodic.TopX);
        EXPECT_LT(anodic.Height, 250e-6L);
        for (std::int32_t k = 1; k <= 2; ++k) {
            EXPECT_EQ(peaks.Peak(k).TopX, page.Peak(k).TopX) << "peak " << k;
            EXPECT_EQ(peaks.Peak(k).Height, page.Peak(k).Height) << "peak " << k;
            EXPECT_EQ(peaks.Peak(k).Width, page.Peak(k).Width) << "peak " << k;
        }
    };
    OpenAndDrive<TPeakSearchForm>(ToolWindow::PeakSearch, [&](TPeakSearchForm& window) {
        window.show();
        // Both graphs name the scan analysed, the current result.
        for (TZtGraph* graph : {window.PeakGraph(), window.BaselineGraph()})
            EXPECT_EQ(graph->Graphattributes().mlegends.TitleLabel, scanTitle);
        QPushButton* find = FindButton(window, "Automatic peak find");
        ASSERT_NE(find, nullptr);
        QTest::mouseClick(find, Qt::LeftButton);
        expectBothPeaks(Result().PeakList);
        QTest::mouseClick(window.ReverseBox(), Qt::LeftButton);
        ASSERT_TRUE(window.ReverseBox()->isChecked());
        QTest::mouseClick(find, Qt::LeftButton);
        expectBothPeaks(Result().PeakList);
        EXPECT_EQ(window.PeakGrid()->item(1, 1)->text(), "0.300");
        QTest::mouseClick(FindButton(window, "Done"), Qt::LeftButton);
    });
    // The result graph labels each peak with its own height.
    TZtContainer& marks = form->Containers().peakdata;
    ASSERT_EQ(marks.LabelList().Count(), 2);
    for (std::int32_t k = 1; k <= 2; ++k)
        EXPECT_EQ(marks.LabelList().GetLabel(k)->Text, FormatCurrent(page.Peak(k).Height));
}

// The first of two scans 0 -> 0.6 -> -0.1 -> 0 V starts from rest: its currents rise from
// its first point to the anodic peak without falling, while its end at 0 V carries -31 uA of
// the reduced form. The Analysis button labels scan 1 with the couple's two peaks only. Before,
// the search smoothed the scan's end into its start and labelled a "peak" of 16 uA at 0.01 V.
TEST_F(AnalysisWindowsOnMeasuredResults, TheFirstScansStartFromRestIsNoPeak) {
    ASSERT_NO_FATAL_FAILURE(MeasureOffCentreCycles());
    TkxResultlist& results = *form->ActiveResultList();
    ASSERT_EQ(results.Count(), 2);
    TD_result& first = results.GetResult(1);
    // The measured points: no fall from the start up to the anodic top near 0.3 V, and the
    // scan's end lies far below its start.
    for (std::int32_t row = 1; first.Get(1, row + 1) < 0.295L; ++row)
        ASSERT_GE(first.Get(2, row + 1), first.Get(2, row)) << "row " << row;
    ASSERT_LT(first.Get(2, first.Count()), first.Get(2, 1) - 20e-6L);

    ShowResultPage();
    ClickAnalysis();
    Tpeaklist& peaks = first.PeakList;
    ASSERT_EQ(peaks.Count(), 2);
    EXPECT_NEAR(peaks.Peak(1).TopX, 0.300L, 0.005L);
    EXPECT_GT(peaks.Peak(1).Height, 0);
    EXPECT_NEAR(peaks.Peak(2).TopX, 0.200L, 0.005L);
    EXPECT_LT(peaks.Peak(2).TopY, 0);
    // Each scan's two peaks are labelled.
    EXPECT_EQ(results.GetResult(2).PeakList.Count(), 2);
    EXPECT_EQ(form->Containers().peakdata.LabelList().Count(), 4);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// The result graph draws the peak markers of the results it shows and no others. Two scans
// over the redox couple, the Analysis button clicked: both scans' peaks are marked. Scan 1
// unticked in the scan list (Space on it): its markers and labels go, scan 2's stay. Then a
// chronoamperometry: its graph draws none of the voltammogram's markers, and its time axis
// is not stretched to their potentials. Before, every marker stayed on every graph.
TEST_F(AnalysisWindowsOnMeasuredResults, AGraphDrawsOnlyThePeaksOfTheResultsItShows) {
    ASSERT_NO_FATAL_FAILURE(MeasureRedoxCycle(2));
    TkxResultlist& results = *form->ActiveResultList();
    ASSERT_EQ(results.Count(), 2);
    ShowResultPage();
    ClickAnalysis();
    TZtContainer& peaks = form->Containers().peakdata;
    TZtGraph& graph = *form->ResultGraph();
    // Which of the markers and labels the graph draws, by the result each belongs to.
    const auto drawn = [&] {
        graph.repaint();
        std::vector<std::pair<int, bool>> marks;
        for (std::int32_t i = 1; i <= peaks.LineCount(); ++i) {
            const TZtLine& marker = *peaks.GetLine(i);
            if (marker.Count() > 0)
                marks.emplace_back(static_cast<int>(marker.Get(3, 1)), marker.Included);
        }
        for (std::int32_t i = 1; i <= peaks.LabelList().Count(); ++i) {
            const Tdatalabel& label = *peaks.LabelList().GetLabel(i);
            marks.emplace_back(static_cast<int>(label.Z), label.Shown);
        }
        return marks;
    };
    const auto all = [](const std::vector<std::pair<int, bool>>& marks, auto rule) {
        for (const auto& [result, shown] : marks)
            if (shown != rule(result)) return false;
        return true;
    };
    std::vector<std::pair<int, bool>> marks = drawn();
    ASSERT_GE(marks.size(), 4u);  // a marker and a label for each scan's peak at least
    for (int result : {1, 2})
        ASSERT_TRUE(std::any_of(marks.begin(), marks.end(), [&](const auto& m) {
            return m.first == result;
        })) << result;
    EXPECT_TRUE(all(marks, [](int) { return true; }));

    ScanListWidget& list = *form->ScanCheckListBox();
    const QRect first = list.visualItemRect(list.item(0));
    gui_form_test::Click(list.viewport(), first.center());
    QApplication::processEvents();
    QTest::keyClick(&list, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_EQ(list.item(0)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(all(drawn(), [](int result) { return result == 2; }));

    ChooseTechnique("Transients", "ChronoAmperometry");
    Measure();
    ASSERT_EQ(results.Count(), 3);
    ShowResultPage();
    EXPECT_FALSE(peaks.LineCount() == 0 && peaks.LabelList().Count() == 0);
    EXPECT_TRUE(all(drawn(), [](int) { return false; }));
    EXPECT_GE(graph.PlotWindow().XAxis.Minimum, -0.5);  // the run's times, not the markers' E
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// Every graph of the peak, manual peak, CV time, curve and level windows takes the main
// window's graph pop-up menu, so that its options, axes and appearance can be reached: a right
// click opens it naming that graph. "Edit data" has a menu of its own on both its graphs.
TEST_F(AnalysisWindowsOnMeasuredResults, RightClickOnEveryGraphOpensItsMenu) {
    ASSERT_NO_FATAL_FAILURE(MeasureRedoxCycle());
    for (ToolWindow which : {ToolWindow::PeakSearch, ToolWindow::ManualPeaks, ToolWindow::CvPlots,
                             ToolWindow::CurveFit, ToolWindow::LevelSearch}) {
        SCOPED_TRACE(static_cast<int>(which));
        OpenAndDrive<QDialog>(which, [&](QDialog& window) {
            graph_menu_test::ExpectEveryGraphOpensMenu(window, *form->GraphOptionpopup());
            window.reject();
        });
    }
    OpenAndDrive<TSmoothForm>(ToolWindow::EditData, [&](TSmoothForm& window) {
        QMenu* own = window.DataGraph()->PopupMenu();
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, form->GraphOptionpopup());
        window.Pages()->setCurrentIndex(1);  // the filter page shows the spectrum graph
        graph_menu_test::ExpectEveryGraphOpensMenu(window, *own);
        window.reject();
    });
}

TEST_F(AnalysisWindowsOnMeasuredResults, LinearSweepOverTheResistor) {
    Connect("resistor", "LinearSweep", "Standard");
    Param("Scanrate").Working.Value = 1;
    Measure();

    // A straight line through the origin with the slope 1 / R.
    OpenAndDrive<TcurveFitform>(ToolWindow::CurveFit, [&](TcurveFitform& window) {
        EXPECT_EQ(window.Graph()->Graphattributes().mlegends.TitleLabel, Result().Title);
        window.Button2Click();
        const std::vector<long double>& a = window.Model().Coefficients();
        ASSERT_EQ(a.size(), 2u);
        EXPECT_NEAR(a[1], 1 / kResistor, 0.01L / kResistor);
        EXPECT_NEAR(a[0], 0, 2e-6L);
        window.accept();
    });

    // Correcting for a drop over R leaves no potential across the cell.
    OpenAndDrive<TIRcorrForm>(ToolWindow::SubtractOhmicDrop, [&](TIRcorrForm& window) {
        window.Resistance()->setText("1000");
        window.Button1Click();
    });
    for (long double e : Column(Result(), 1)) EXPECT_NEAR(e, 0, 0.005L);

    // Accepted smoothing reaches the result.
    const std::vector<long double> z = Column(Result(), 3);
    OpenAndDrive<TSmoothForm>(ToolWindow::EditData, [&](TSmoothForm& window) {
        window.Editor().WorkingCopy().Put(2, 10, 1);
        window.Button1Click();
    });
    EXPECT_EQ(Result().Get(2, 10), 1);
    EXPECT_EQ(Column(Result(), 3), z);
}

TEST_F(AnalysisWindowsOnMeasuredResults, LevelsOfAChronoamperometryOverTheResistor) {
    // Five levels of 1 s at 0.1 .. 0.5 V, a point every 10 ms.
    ASSERT_NO_FATAL_FAILURE(MeasureStaircase({0.1, 0.2, 0.3, 0.4, 0.5}, 1, 0.01));
    Tmethodparameters& settings = LevelSettings();
    // Steps of 0.1 mA within 10 ms rise at several mA/s; the plateaus are flat.
    settings.ParamByName("Minimum separation").Working.Value = 0.5;
    settings.ParamByName("Threshold slope").Working.Value = 1e-4;

    // Each level of the staircase carries the current E / R of its step.
    std::int32_t levels = 0;
    OpenAndDrive<Tendpointform>(ToolWindow::LevelSearch, [&](Tendpointform& window) {
        window.Button1Click();
        const std::vector<LevelRecord>& found = window.Model().Levels();
        levels = static_cast<std::int32_t>(found.size());
        ASSERT_EQ(levels, 5);
        for (std::size_t k = 0; k < found.size(); ++k) {
            const long double current = 0.1L * static_cast<long double>(k + 1) / kResistor;
            EXPECT_NEAR(found[k].height, current, 0.02L * current) << "level " << k + 1;
        }
        window.accept();
    });
    // Reopened, the window shows the levels of its last close.
    OpenAndDrive<Tendpointform>(ToolWindow::LevelSearch, [&](Tendpointform& window) {
        EXPECT_EQ(window.LevelGrid()->rowCount(), levels + 2);
        window.accept();
    });
}

// A staircase that steps down as well as up: 0.1, 0.4, 0.2, 0.5 and 0 V of 4 s each over the
// resistor, a point every 0.2 s. "Find" finds all five plateaus, each with the current E / R
// and the charge passed before it.
TEST_F(AnalysisWindowsOnMeasuredResults, FindLevelsFindsTheLevelsAfterFallingSteps) {
    const long double potentials[] = {0.1L, 0.4L, 0.2L, 0.5L, 0.0L};
    ASSERT_NO_FATAL_FAILURE(MeasureStaircase({0.1, 0.4, 0.2, 0.5, 0.0}, 4, 0.2));
    Tmethodparameters& settings = LevelSettings();
    settings.ParamByName("Threshold slope").Working.Value = 1e-4;
    settings.ParamByName("Minimum separation").Working.Value = 1;

    OpenAndDrive<Tendpointform>(ToolWindow::LevelSearch, [&](Tendpointform& window) {
        window.show();
        QTest::mouseClick(FindButton(window, "Find"), Qt::LeftButton);
        EXPECT_EQ(window.Graph()->Graphattributes().mlegends.TitleLabel, Result().Title);
        const std::vector<LevelRecord>& found = window.Model().Levels();
        ASSERT_EQ(found.size(), 5u);
        ASSERT_EQ(window.LevelGrid()->rowCount(), 5 + 2);
        long double before = 0;  // the charge of the plateaus before this one
        for (std::size_t k = 0; k < found.size(); ++k) {
            SCOPED_TRACE(k + 1);
            const long double current = potentials[k] / kResistor;
            EXPECT_NEAR(found[k].height, current, 0.02L * 0.5e-3L);
            // Up to the start the level's own plateau adds at most a second of its current.
            EXPECT_GE(found[k].charge, before - 0.02L * before);
            EXPECT_LE(found[k].charge, before + current * 1 + 0.02L * before + 1e-6L);
            before += current * 4;
        }
        // The charges before the rises to 0.4 and 0.5 V, which were found before too.
        EXPECT_NEAR(found[1].charge, 6.40e-4L, 0.01e-4L);
        EXPECT_NEAR(found[3].charge, 3.10e-3L, 0.01e-3L);
        QTest::mouseClick(FindButton(window, "Close"), Qt::LeftButton);
    });
}

// The scan list highlights the result that the analysis windows open on. After two scans over
// the redox couple the second is current and highlighted (before, the list highlighted scan 1
// while the windows opened on scan 2). A click on scan 1, then "Peakfind advanced" from the
// Analysis button's menu: the window searches scan 1's points, names it and stores the peaks
// with it. The Down key moves the highlight to scan 2, and the window opens on scan 2.
TEST_F(AnalysisWindowsOnMeasuredResults, WindowsOpenOnTheScanTheListHighlights) {
    ASSERT_NO_FATAL_FAILURE(MeasureRedoxCycle(2));
    TkxResultlist& results = *form->ActiveResultList();
    ASSERT_EQ(results.Count(), 2);
    ShowResultPage();
    // The first scan starts at rest and the second from the end of the first: their currents
    // differ, so a window's curve tells which scan it holds.
    const auto sortedY = [](TZtLine& line) {
        std::vector<long double> y = Column(line, 2);
        std::sort(y.begin(), y.end());
        return y;
    };
    ASSERT_NE(sortedY(results.GetResult(1)), sortedY(results.GetResult(2)));

    ScanListWidget& list = *form->ScanCheckListBox();
    const auto expectHighlighted = [&](std::int32_t scan) {
        EXPECT_EQ(results.CurrentIndex, scan);
        EXPECT_EQ(list.currentRow(), scan - 1);
        ASSERT_EQ(list.selectedItems().size(), 1);
        EXPECT_EQ(list.row(list.selectedItems().front()), scan - 1);
    };
    expectHighlighted(2);

    const auto searchPeaksOf = [&](std::int32_t scan) {
        const std::string title = "scan " + std::to_string(scan);
        bool shown = false;
        act = [&](QDialog& dialog) {
            auto* window = dynamic_cast<TPeakSearchForm*>(&dialog);
            ASSERT_NE(window, nullptr);
            shown = true;
            window->show();
            for (TZtGraph* graph : {window->PeakGraph(), window->BaselineGraph()})
                EXPECT_EQ(graph->Graphattributes().mlegends.TitleLabel, title);
            EXPECT_EQ(sortedY(window->Curve()), sortedY(results.GetResult(scan)));
            QTest::mouseClick(FindButton(*window, "Automatic peak find"), Qt::LeftButton);
            QTest::mouseClick(FindButton(*window, "Done"), Qt::LeftButton);
        };
        ASSERT_TRUE(gui_form_test::ChooseFromButtonMenu(AnalysisButton(), AnalysisArrow(),
                                                        "AdvancedpeakFind"));
        act = nullptr;
        EXPECT_TRUE(shown);
        EXPECT_GT(results.GetResult(scan).PeakList.Count(), 0);
    };

    gui_form_test::Click(list.viewport(), list.visualItemRect(list.item(0)).center());
    QApplication::processEvents();
    expectHighlighted(1);
    ASSERT_NO_FATAL_FAILURE(searchPeaksOf(1));
    EXPECT_EQ(results.GetResult(2).PeakList.Count(), 0);
    expectHighlighted(1);

    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    QApplication::processEvents();
    expectHighlighted(2);
    ASSERT_NO_FATAL_FAILURE(searchPeaksOf(2));
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// "Smooth all data" after the Analysis button has labelled the peaks: the labels give the
// heights of the smoothed curve, measured from the exported smoothed points (the top over the
// straight baseline between the peak's ends). Before, they kept the unsmoothed heights.
TEST_F(AnalysisWindowsOnMeasuredResults, SmoothAllDataLabelsThePeaksWithTheSmoothedHeights) {
    ASSERT_NO_FATAL_FAILURE(MeasureRedoxCycle());
    // The search's own smoothing off, so that its tops and ends are exported points.
    PeakSettings().ParamByName("Smoothing").Working.Index = 0;
    ShowResultPage();
    ClickAnalysis();
    TZtContainer& marks = form->Containers().peakdata;
    ASSERT_GE(marks.LabelList().Count(), 2);  // the anodic and the cathodic peak at least
    std::vector<long double> before;
    for (std::int32_t k = 1; k <= marks.LabelList().Count(); ++k)
        before.push_back(LabelledCurrent(k));

    ASSERT_NO_FATAL_FAILURE(SmoothAllData());

    const ExportedPoints smoothed = ExportCurrent();
    Tpeaklist& peaks = Result().PeakList;
    ASSERT_EQ(marks.LabelList().Count(), peaks.Count());
    bool changed = false;
    for (std::int32_t k = 1; k <= peaks.Count(); ++k) {
        SCOPED_TRACE(k);
        const long double height = smoothed.Height(peaks.Peak(k));
        // The export keeps 5 digits of each current of a few hundred uA; the label 1 nA.
        EXPECT_NEAR(LabelledCurrent(k), height, 0.05e-6L);
        if (k <= static_cast<std::int32_t>(before.size()))
            changed =
                changed || std::fabs(before[static_cast<std::size_t>(k - 1)] - height) > 0.2e-6L;
    }
    EXPECT_TRUE(changed) << "smoothing left every peak's height as it was";
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// A peak marked by hand in "Peakfind advanced" beside the Analysis button's peaks: after
// "Smooth all data" every peak is still there at its place, the marked one between the ends
// the user clicked, and each label gives the height of the smoothed curve, measured from the
// exported smoothed points. Before, a new search replaced the peaks and the marked one was lost.
TEST_F(AnalysisWindowsOnMeasuredResults, SmoothAllDataKeepsPeaksMarkedByHand) {
    ASSERT_NO_FATAL_FAILURE(MeasureRedoxCycle());
    PeakSettings().ParamByName("Smoothing").Working.Index = 0;
    ShowResultPage();
    ClickAnalysis();
    Tpeaklist& peaks = Result().PeakList;
    const std::int32_t found = peaks.Count();
    ASSERT_GE(found, 2);

    // Three clicks on the rising sweep (left end, top, right end), then "Add marked peak".
    bool shown = false;
    act = [&](QDialog& dialog) {
        auto* window = dynamic_cast<TPeakSearchForm*>(&dialog);
        ASSERT_NE(window, nullptr);
        shown = true;
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
        TZtGraph& graph = *window->PeakGraph();
        graph.Refresh();
        for (const long double e : {0.05L, 0.30L, 0.60L}) {
            const QPoint at(graph.PlotWindow().PixOfX(e), graph.PlotWindow().PixOfY(0.0L));
            QTest::mouseClick(&graph, Qt::LeftButton, Qt::NoModifier, at);
        }
        QTest::mouseClick(FindButton(*window, "Add marked peak"), Qt::LeftButton);
        QTest::mouseClick(FindButton(*window, "Done"), Qt::LeftButton);
    };
    ASSERT_TRUE(
        gui_form_test::ChooseFromButtonMenu(AnalysisButton(), AnalysisArrow(), "AdvancedpeakFind"));
    act = nullptr;
    ASSERT_TRUE(shown);
    ASSERT_EQ(peaks.Count(), found + 1);
    std::vector<std::array<long double, 3>> places;
    for (std::int32_t k = 1; k <= peaks.Count(); ++k)
        places.push_back({peaks.Peak(k).LeftX, peaks.Peak(k).TopX, peaks.Peak(k).RightX});
    const std::array<long double, 3> marked = places.back();
    EXPECT_NEAR(static_cast<double>(marked[0]), 0.05, 0.02);
    EXPECT_NEAR(static_cast<double>(marked[2]), 0.60, 0.02);
    const long double markedBefore = LabelledCurrent(found + 1);

    ASSERT_NO_FATAL_FAILURE(SmoothAllData());

    const ExportedPoints smoothed = ExportCurrent();
    TZtContainer& marks = form->Containers().peakdata;
    ASSERT_EQ(peaks.Count(), found + 1);
    ASSERT_EQ(marks.LabelList().Count(), found + 1);
    for (std::int32_t k = 1; k <= peaks.Count(); ++k) {
        SCOPED_TRACE(k);
        const Tpeak& peak = peaks.Peak(k);
        // Found peaks are measured again from their tops, so their ends may move on the
        // smoothed curve; the top stays, and the marked peak keeps the ends clicked.
        // (Stored peaks keep their values as doubles.)
        EXPECT_DOUBLE_EQ(static_cast<double>(peak.TopX),
                         static_cast<double>(places[static_cast<std::size_t>(k - 1)][1]));
        if (k == found + 1) {
            EXPECT_DOUBLE_EQ(static_cast<double>(peak.LeftX), static_cast<double>(marked[0]));
            EXPECT_DOUBLE_EQ(static_cast<double>(peak.RightX), static_cast<double>(marked[2]));
        }
        // The export keeps 5 digits of each current of a few hundred uA; the label 1 nA.
        EXPECT_NEAR(LabelledCurrent(k), smoothed.Height(peak), 0.05e-6L);
    }
    EXPECT_GT(std::fabs(LabelledCurrent(found + 1) - markedBefore), 0.2e-6L)
        << "smoothing left the marked peak's height as it was";
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace
