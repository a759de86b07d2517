/*
 * Opens the equivalent circuit window from the main form over synthetic impedance data and checks
 * which channel it works on and how its graph answers a right click. Opening runs a modal loop, so
 * each test first queues a zero-delay timer whose callback finds the modal window, works on it and
 * cancels it. What the callback learns goes into locals that are checked once opening has
 * returned.
 */
#include "app/ui/equivalent_circuit_opener.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "analysis/impcpx_fit.h"
#include "analysis/ui/equifitform.h"
#include "app/multi_channel.h"
#include "app/ui/graph_option_menu.h"
#include "channel/torvane0.h"
#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "instrument/envoptionfile.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_catalogue.h"
#include "platform/real48.h"
#include "tests/analysis/equifit_test_support.h"
#include "tests/app/ui/graph_menu_test_support.h"
#include "tests/app/ui/gui_form_fixture.h"

namespace {

class EquivalentCircuitOpenerTest : public gui_form_test::GuiFormTest {
protected:
    // The fit is reset first, so that nothing fitted in one test carries over into the next.
    void TearDown() override {
        ResetImpFit();
        GuiFormTest::TearDown();
    }
};

// The result of an impedance run over the circuit's spectrum: the window reads no other.
void FillImpedanceResult(TD_result& result, const equifit_test::Impedance& z) {
    equifit_test::FillLine(result, z, 100, 1e6);
    result.MethodSet.Param(method_set_values::kMethodPosition).Working.Index =
        technique_catalogue::kImpedance;
}

// Copies the bytes, because a view into the record would follow the calibration and the before and
// after comparisons would compare the record with itself.
std::vector<std::uint8_t> Block(const TEnvoptionfile& record) {
    const auto block = record.CalibrationBlock();
    return {block.begin(), block.end()};
}

// With channel 2 active, the window fits channel 2's result and its calibration goes into
// channel 2's record only.
TEST_F(EquivalentCircuitOpenerTest, CalibratesTheActiveChannelsRecord) {
    Make();
    form->Multi().SetChannelCount(2);
    form->Multi().SelectChannel(2);
    Ttorvane0& first = form->GetChannel(1);
    Ttorvane0& second = form->GetChannel(2);
    // Index 0 stands for the active channel, so this confirms that the selection took effect
    // before the results are filled.
    ASSERT_EQ(&form->GetChannel(0), &second);
    FillImpedanceResult(second.ResultList().GetCurrentResult(),
                        equifit_test::SeriesRL(1024, 0.01852));
    const std::vector<std::uint8_t> firstBefore = Block(first.Record());
    const std::vector<std::uint8_t> secondBefore = Block(second.Record());
    // Points the current record at the wrong channel on purpose: finding the second record inside
    // the window then proves that opening it made the switch.
    InstrumentRecords().SetCurrentInstrumentRecord(&first.Record());

    bool stored = false;
    TEnvoptionfile* current = nullptr;
    // A failed assertion in here leaves only the lambda, so the starting values false and null
    // make the checks after opening fail as well.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TImpfittingform*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        current = InstrumentRecords().CurrentInstrumentRecord();
        EXPECT_EQ(window->Model().Measured().Count(), 40);
        stored = window->RunCalibration(CalibrationHandler::Xgain);
        // Lets the modal loop end; the checks below also show that cancelling does not take back
        // the stored calibration.
        window->cancelButtonClick();
    });
    ASSERT_TRUE(form->ToolWindows().Available(ToolWindow::EquivalentCircuit));
    form->ToolWindows().Open(ToolWindow::EquivalentCircuit);

    EXPECT_EQ(current, &second.Record());
    EXPECT_TRUE(stored);
    EXPECT_EQ(Block(first.Record()), firstBefore);
    EXPECT_NE(Block(second.Record()), secondBefore);
    // The gain is stored as a six-byte Real48 and has to be decoded before comparing; the relative
    // tolerance of 1e-5 allows about 11.3 either way.
    const double xGain = static_cast<double>(platform::DecodeReal48(
        second.Record().CalibrationBlock().data() + calibration_offset::kXGain));
    EXPECT_NEAR(xGain, 1126390.75, 1126390.75 * 1e-5);
}

// The graph takes the main window's graph pop-up menu in each of its views, so that its
// options, axes and appearance can be reached: a right click opens it naming the graph.
TEST_F(EquivalentCircuitOpenerTest, RightClickOnTheGraphOpensTheGraphMenuInEveryView) {
    Make();
    FillImpedanceResult(form->GetChannel(0).ResultList().GetCurrentResult(),
                        equifit_test::SeriesRL(1024, 0.01852));
    // Stays false if the callback never runs or stops early, which would otherwise pass unnoticed.
    bool checked = false;
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<TImpfittingform*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        for (ImpView view :
             {ImpView::ZPhi, ImpView::RsCs, ImpView::Z1Z2, ImpView::Y1Y2, ImpView::Errors}) {
            SCOPED_TRACE(static_cast<int>(view));
            window->zphibuttonClick(view);
            graph_menu_test::ExpectRightClickOpensMenu(*window->Graph(), *form->GraphOptionpopup());
        }
        checked = true;
        window->cancelButtonClick();
    });
    form->ToolWindows().Open(ToolWindow::EquivalentCircuit);
    EXPECT_TRUE(checked);
}

}  // namespace
