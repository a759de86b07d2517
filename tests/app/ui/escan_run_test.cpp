// The "E scan" sheet over an impedance scan that the simulated instrument measured through the
// main window: one result per potential, regrouped into one curve per frequency.
#include <gmock/gmock.h>

#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/escan_page.h"
#include "app/ui/gui_form.h"
#include "app/ui/result_sheet_bars.h"
#include "data/kxresultlist.h"
#include "graph/z_data.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/simulator/run_model_test_support.h"

namespace {

class EscanRunTest : public gui_form_test::GuiFormTest {
protected:
    // The cell goes before its instrument.
    void TearDown() override {
        answers_.reset();
        model_.reset();
        GuiFormTest::TearDown();
    }

    std::unique_ptr<simulator::RunModel> model_;
    std::unique_ptr<simulator::DirectAnswers> answers_;
};

// Three potentials of three frequencies on a Randles cell: before the instrument opened each
// potential with its level record, every point landed in one result and the frequencies
// after the first potential read 0, so the sheet had one potential and zero frequencies.
TEST_F(EscanRunTest, TheSheetShowsACurvePerFrequencyOverThePotentials) {
    simulator::SimulatedInstrument& instrument = Attach("KXA90001");
    model_ = std::make_unique<simulator::RunModel>(instrument, clock,
                                                   simulator::CellModel::Randles(100, 1000, 1e-5L));
    answers_ = std::make_unique<simulator::DirectAnswers>(instrument, *model_, clock);
    Make();
    form->resize(1300, 900);
    form->show();
    form->ConnectSpeedButton()->click();
    Ttorvane0& channel = form->GetChannel(0);
    ASSERT_EQ(channel.State(), ChannelState::Idle);
    const std::vector<double> hz = {1000, 100, 10};
    run_model_test::ImpedancePotentialScan(channel.GetMethodParameters(), -0.2, 0.0, 0.1, hz);
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    ASSERT_EQ(channel.ResultList().Count(), 3);

    QWidget* sheet = form->ResultBars()->EscanFRASheet();
    ASSERT_NE(sheet, nullptr);
    auto* pages = qobject_cast<QTabWidget*>(sheet->parentWidget()->parentWidget());
    ASSERT_NE(pages, nullptr);
    pages->setCurrentWidget(sheet);
    QApplication::processEvents();

    auto* page = sheet->findChild<EscanPage*>();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->FrequencyList()->count(), 3);
    EXPECT_EQ(page->FrequencyList()->item(2)->text(), "10.00 Hz");
    TZtdata& escan = form->Containers().escandata;
    ASSERT_EQ(escan.LineCount(), 3);
    const long double potentials[] = {-0.2L, -0.1L, 0.0L};
    for (std::int32_t k = 1; k <= escan.LineCount(); ++k) {
        const TZtLine& line = *escan.GetLine(k);
        ASSERT_EQ(line.Count(), 3) << k;
        for (std::int32_t r = 1; r <= line.Count(); ++r) {
            SCOPED_TRACE(testing::Message() << "frequency " << k << " potential " << r);
            // Within a DAC step of the set potential.
            EXPECT_NEAR(static_cast<double>(line.Get(1, r)), static_cast<double>(potentials[r - 1]),
                        1e-3);
            EXPECT_DOUBLE_EQ(static_cast<double>(line.Get(3, r)),
                             hz[static_cast<std::size_t>(k - 1)]);
        }
    }
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
