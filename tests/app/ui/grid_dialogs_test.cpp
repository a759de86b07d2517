// The method grid's edit buttons in the main window: they open the parameter dialogs, what
// the dialogs set is what the instrument runs, and the grid offers what the active channel's
// instrument has.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/gui_form.h"
#include "app/ui/multi_channel_bar.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/tchannels.h"
#include "data/kxresultlist.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/g_interface.h"
#include "parameters/ui/tetimedialogform.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/support/modal_dialogs.h"

namespace {

namespace layout = envoption_layout;
using grid_test::ClickCell;
using grid_test::KeyClick;
using grid_test::KeyClicks;
using grid_test::RowOf;

constexpr long double kOhms = 1000;
// The instrument option bit of a Mirlo.
constexpr std::uint16_t kMirloBit = 1U << 14;
// The current ranges the grid offers a plain instrument and a Mirlo.
const std::vector<std::string> kAllRanges = {"10A",   "1A",    "100mA", "10mA",  "1mA",
                                             "100uA", "10uA",  "1uA",   "100nA", "10nA",
                                             "1nA",   "100pA", "10pA",  "1pA"};
const std::vector<std::string> kMirloRanges = {"10mA", "1mA",   "100uA", "10uA",
                                               "1uA",  "100nA", "10nA",  "1nA"};

class GridDialogsTest : public gui_form_test::GuiFormTest {
protected:
    void TearDown() override {
        form.reset();
        answers.reset();
        model.reset();
        GuiFormTest::TearDown();
    }

    // One simulated instrument with a resistor as cell, the window shown over it.
    void MakeWithResistor() {
        simulator::SimulatedInstrument& instrument = Attach("KXA90001");
        model = std::make_unique<simulator::RunModel>(instrument, clock,
                                                      simulator::CellModel::Resistor(kOhms));
        answers = std::make_unique<simulator::DirectAnswers>(instrument, *model, clock);
        Make();
        form->show();
        form->activateWindow();
        QApplication::processEvents();
    }

    Tmulticolparametergrid& Grid() { return *form->MethodGrid(); }
    Ttorvane0& Channel() { return form->GetChannel(0); }

    // Types into a cell of a grid and takes the text with Down, as a user does.
    static void TypeIntoCell(Tmulticolparametergrid& grid, int col, int row,
                             const std::string& text) {
        ClickCell(grid, col, row);
        ASSERT_EQ(grid.ActiveEditor(), grid.NumberEditor()) << "row " << row;
        grid.NumberEditor()->selectAll();
        KeyClicks(grid.NumberEditor(), text);
        KeyClick(grid.NumberEditor(), Qt::Key_Down);
        QApplication::processEvents();
    }

    // Opens the drop-down of the named grid row and returns its items.
    std::vector<std::string> ChoiceItems(const std::string& row) {
        ClickCell(Grid(), 1, RowOf(Grid(), row));
        std::vector<std::string> items;
        QComboBox* box = Grid().ChoiceEditor();
        if (Grid().ActiveEditor() != box) {
            ADD_FAILURE() << "no drop-down on " << row;
            return items;
        }
        for (int i = 0; i < box->count(); ++i) items.push_back(box->itemText(i).toStdString());
        return items;
    }

    void PollUntilIdle() {
        for (int tick = 0; tick < 200 && Channel().State() == ChannelState::Measuring; ++tick) {
            clock.Advance(200);
            form->Channels().ChannelTimer();
            QApplication::processEvents();
        }
    }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
};

TEST_F(GridDialogsTest, LevelsSetInTheLevelDialogAreTheLevelsTheInstrumentRuns) {
    MakeWithResistor();
    form->ConnectSpeedButton()->click();
    form->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    ChooseTechnique("Transients", "ChronoAmperometry");
    ASSERT_EQ(Param("Method").Working.Index, 2);
    ASSERT_EQ(Param("Technique").Working.Index, 0);
    TypeIntoCell(Grid(), 1, RowOf(Grid(), "Interval time"), "0.1");

    // The "Levels" row's button opens the level dialog; two levels are typed into its grid.
    bool opened = false;
    std::string title;
    ModalAnswerer answerer([&](QWidget* dialog) {
        auto* levels = qobject_cast<TEtimedialogform*>(dialog);
        if (levels == nullptr || opened) return;
        opened = true;
        title = levels->windowTitle().toStdString();
        QSpinBox* count = levels->LevelCount();
        while (count->value() > 2) KeyClick(count, Qt::Key_Down);
        while (count->value() < 2) KeyClick(count, Qt::Key_Up);
        ASSERT_EQ(levels->UnitBox()->currentText(), "s");
        Tmulticolparametergrid& grid = *levels->Grid();
        TypeIntoCell(grid, 1, 1, "0.2");
        TypeIntoCell(grid, 2, 1, "1");
        TypeIntoCell(grid, 1, 2, "-0.3");
        TypeIntoCell(grid, 2, 2, "0.5");
        for (QPushButton* button : levels->findChildren<QPushButton*>())
            if (button->text() == "Close") button->click();
    });
    ClickCell(Grid(), 1, RowOf(Grid(), "Levels"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(title, "Levels");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(Param("Levels").Working.Rows, 2);

    auto* bar = form->findChild<QToolBar*>("MeasurementToolBar");
    qobject_cast<QAbstractButton*>(bar->widgetForAction(form->StartAction()))->click();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    PollUntilIdle();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());

    // The instrument ran the two levels: 1 s at 0.2 V, then 0.5 s at -0.3 V, a point every
    // 100 ms.
    const Tdevice_conf& conf = Channel().DeviceConf();
    const std::vector<simulator::DecodedMethod::Level>& ran = model->Method().levels;
    ASSERT_EQ(ran.size(), 2U);
    EXPECT_EQ(ran[0].code, conf.PotentialToDac(0.2L));
    EXPECT_EQ(ran[0].points, 10U);
    EXPECT_EQ(ran[1].code, conf.PotentialToDac(-0.3L));
    EXPECT_EQ(ran[1].points, 5U);
    // Each point's current is its level's potential, as the DAC applies it, over the
    // resistor, within one count of the range.
    const long double high = conf.DacToPotential(conf.PotentialToDac(0.2L));
    const long double low = conf.DacToPotential(conf.PotentialToDac(-0.3L));
    ASSERT_EQ(Channel().ResultList().Count(), 1);
    const TZtLine& line = Channel().ResultList().GetResult(1);
    ASSERT_EQ(line.Count(), 15);
    const std::uint8_t range = static_cast<std::uint8_t>(Param("Current Range").Working.Index);
    const double count = static_cast<double>(conf.CurrentPerCount(range));
    for (std::int32_t row = 1; row <= line.Count(); ++row) {
        SCOPED_TRACE("point " + std::to_string(row));
        const long double potential = row <= 10 ? high : low;
        EXPECT_NEAR(static_cast<double>(line.Get(1, row)), row * 0.1, 1e-9);
        EXPECT_NEAR(static_cast<double>(line.Get(2, row)), static_cast<double>(potential / kOhms),
                    count);
    }
}

// The drop-downs offer what the active channel's instrument has: channel 2 is a Mirlo by its
// record's instrument option bit 14, whose current ranges start at 10 mA and end 8 items on;
// channel 1 is the plain default with all 14 ranges.
TEST_F(GridDialogsTest, TheGridOffersTheRangesOfTheActiveChannelsInstrument) {
    Make();
    form->show();
    ChannelCountBox* countBox = form->ChannelCountComboBox();
    QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(countBox, &ctrl);
    Q_EMIT countBox->activated(1);  // "2 channels"
    ASSERT_EQ(form->Channels().Count(), 2);
    TEnvoptionfile& mirlo = form->GetChannel(2).Record();
    mirlo.Set(layout::kInstrumentOptionWord,
              static_cast<std::uint16_t>(mirlo.Get(layout::kInstrumentOptionWord) | kMirloBit));
    ChannelTabBar& tabs = *form->MultiChannelSelectPanel()->Tabs();
    struct Step {
        int tab;
        const std::vector<std::string>& ranges;
    };
    for (const Step& step : {Step{1, kMirloRanges}, Step{0, kAllRanges}, Step{1, kMirloRanges}}) {
        SCOPED_TRACE("tab " + std::to_string(step.tab));
        grid_test::MouseClick(&tabs, tabs.tabRect(step.tab).center());
        QApplication::processEvents();
        ASSERT_EQ(&Channel(), &form->GetChannel(step.tab + 1));
        EXPECT_EQ(ChoiceItems("Current Range"), step.ranges);
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// A connect reads the instrument's options into the active channel's record: the grid offers
// the connected Mirlo's ranges without a channel switch.
TEST_F(GridDialogsTest, TheGridFollowsTheInstrumentAConnectFinds) {
    MakeWithResistor();
    model->Record().Set(
        layout::kInstrumentOptionWord,
        static_cast<std::uint16_t>(model->Record().Get(layout::kInstrumentOptionWord) | kMirloBit));
    model->ServeRecord();
    form->ConnectSpeedButton()->click();
    form->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_EQ(ChoiceItems("Current Range"), kMirloRanges);
}

}  // namespace
