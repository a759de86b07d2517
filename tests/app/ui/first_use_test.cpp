// What a new user does first, through the main window's controls, on a simulated instrument with
// a Randles cell and on the virtual clock: find and connect the instrument, switch the cell on
// at a potential, run a cyclic voltammogram from the technique tree and the method grid, pause,
// resume and abort a run, reopen a file from the history, reconnect, and find method, window
// and history again after a restart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "app/ui/direct_page_widget.h"
#include "app/ui/gui_form.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/tchannels.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "data/ui/file_panel.h"
#include "graph/ui/z_man.h"
#include "graph/z_strans.h"
#include "instrument/comdespatcher.h"
#include "instrument/conversion_settings.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_parametersets.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/g_interface.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/channel/channel_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"

namespace {

using grid_test::ClickCell;
using grid_test::KeyClick;
using grid_test::KeyClicks;
using grid_test::RowOf;

constexpr long double kRs = 100, kRct = 1000, kCdl = 1e-6;
constexpr std::uint8_t kRange1mA = 4;
// Longer than any exchange of a connect, shorter than the 5 s the connect waits for CTS.
constexpr std::uint32_t kConnectWithoutCtsWaitMs = 5000;

// The number of a readout such as "I = 90.848 uA" in base units; NaN when the text has
// another form.
double ReadoutValue(const QString& text, const QString& lead, const QString& unit) {
    const double nan = std::nan("");
    if (!text.startsWith(lead) || !text.endsWith(unit)) return nan;
    const QStringList parts = text.mid(lead.size()).split(u' ');
    if (parts.size() != 2) return nan;
    bool ok = false;
    const double value = parts[0].toDouble(&ok);  // always with "." (C locale)
    if (!ok) return nan;
    const QString prefix = parts[1].chopped(unit.size());
    struct Prefix {
        const char* letter;
        double factor;
    };
    const Prefix prefixes[] = {{"", 1}, {"m", 1e-3}, {"u", 1e-6}, {"n", 1e-9}, {"p", 1e-12}};
    for (const Prefix& p : prefixes)
        if (prefix == QLatin1String(p.letter)) return value * p.factor;
    return nan;
}

// The window over one simulated instrument with a Randles cell that answers every exchange.
class FirstUseTest : public gui_form_test::GuiFormTest {
protected:
    void SetUp() override {
        GuiFormTest::SetUp();
        simulator::SimulatedInstrument& instrument = Attach("KXA90001");
        model = std::make_unique<simulator::RunModel>(
            instrument, clock, simulator::CellModel::Randles(kRs, kRct, kCdl));
        answers = std::make_unique<simulator::DirectAnswers>(instrument, *model, clock);
    }
    void TearDown() override {
        form.reset();
        answers.reset();
        model.reset();
        GuiFormTest::TearDown();
    }

    void Make() {
        GuiFormTest::Make();
        form->show();
        BackToTheWindow();
    }
    // The user works in the main window, so the program is the active application. The
    // offscreen platform activates every window it shows, the connect window too, and leaves
    // none active when that one closes; a desktop gives the activation back to the main window.
    void BackToTheWindow() {
        form->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    }
    void ClickConnect() {
        form->ConnectSpeedButton()->click();
        BackToTheWindow();
    }

    Ttorvane0& Channel() { return form->GetChannel(0); }
    DirectPageWidget& Direct() {
        return *form->DirectControlSheet()->findChild<DirectPageWidget*>();
    }
    // The tool button that shows a measurement action.
    QAbstractButton& ButtonOf(QAction* action) {
        auto* bar = form->findChild<QToolBar*>("MeasurementToolBar");
        return *qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
    }
    // Types a number into the value cell of the named grid row and takes it with Down.
    void TypeIntoGrid(const std::string& row, const std::string& text) {
        Tmulticolparametergrid& grid = *form->MethodGrid();
        ClickCell(grid, 1, RowOf(grid, row));
        ASSERT_EQ(grid.ActiveEditor(), grid.NumberEditor()) << row;
        grid.NumberEditor()->selectAll();
        KeyClicks(grid.NumberEditor(), text);
        KeyClick(grid.NumberEditor(), Qt::Key_Down);
        QApplication::processEvents();
    }
    // Polls as the window's timer does until the active channel leaves the run.
    void PollUntilIdle(int maxTicks = 2000) {
        for (int tick = 0; tick < maxTicks && Channel().State() == 2; ++tick) Tick();
    }
    // One tick of the window's poll timer 200 ms later, then the idle-time updates.
    void Tick() {
        clock.Advance(200);
        ASSERT_TRUE(QMetaObject::invokeMethod(form->PollTimer(), "timeout"));
        QApplication::processEvents();
    }
    QTreeWidget& HistoryView() {
        return *form->FileviewPanel()->findChild<QTreeWidget*>("FileListView");
    }
    void DoubleClickHistoryRow(int row) {
        QTreeWidget& view = HistoryView();
        QTreeWidgetItem* item = view.topLevelItem(row);
        ASSERT_NE(item, nullptr);
        const QPoint at = view.visualItemRect(item).center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                  QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent event(
                type, QPointF(at), QPointF(view.viewport()->mapToGlobal(at)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view.viewport(), &event);
        }
        QApplication::processEvents();
    }
    std::int32_t ShownPoints() {
        std::int32_t points = 0;
        Tztlinelist& shown = form->Containers().resultdata.LineList();
        for (std::int32_t i = 1; i <= shown.Count(); ++i) points += shown.GetItem(i)->Count();
        return points;
    }

    std::unique_ptr<simulator::RunModel> model;
    std::unique_ptr<simulator::DirectAnswers> answers;
};

TEST_F(FirstUseTest, ConnectDirectControlMeasureReopenAndRestart) {
    Make();
    // The device box lists the instrument by its serial without the maker's letters.
    ASSERT_EQ(form->ConnectionComboBox()->count(), 1);
    EXPECT_EQ(form->ConnectionComboBox()->currentText(), "A90001");

    // Connect: the firmware runs already, so no start from the boot shell and no CTS wait; the
    // firmware is the one the program is matched with, so no warning.
    const std::uint32_t before = clock.TickCount();
    ClickConnect();
    ASSERT_EQ(Channel().State(), 1);
    EXPECT_LT(clock.TickCount() - before, kConnectWithoutCtsWaitMs);
    EXPECT_THAT(instruments[0]->ConsoleLines(), testing::IsEmpty());
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_EQ(form->ConnectSpeedButton()->text(), "Connected");
    EXPECT_TRUE(form->ConnectSpeedButton()->isChecked());
    EXPECT_TRUE(form->PollTimer()->isActive());
    EXPECT_TRUE(form->DirectControlSheet()->isEnabled());

    // Direct page: the cell on the first cell connection, 1 mA range, 0.1 V.
    form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
    DirectPageWidget& direct = Direct();
    direct.ConnectionBox()->setCurrentIndex(1);
    Q_EMIT direct.ConnectionBox()->activated(1);
    const QString rangeName = QString::fromStdString(I_config::CurrentRangeName(kRange1mA));
    QRadioButton* range = nullptr;
    for (QRadioButton* radio : direct.RangeGroup()->findChildren<QRadioButton*>())
        if (!radio->isHidden() && radio->text() == rangeName) range = radio;
    ASSERT_NE(range, nullptr) << rangeName.toStdString();
    range->click();
    direct.PotentialEdit()->selectAll();
    KeyClicks(direct.PotentialEdit(), "0.1");
    direct.PotentialApply()->click();
    direct.CellBox()->click();
    ASSERT_TRUE(answers->Settings().cellOn);
    EXPECT_EQ(answers->Settings().currentRange, kRange1mA);
    // The idle reports that stream while the link is idle refresh the readout and the first
    // two panels of the status bar.
    for (int tick = 0; tick < 5; ++tick) Tick();
    const Tdevice_conf& conf = Channel().DeviceConf();
    const long double appliedV = conf.DacToPotential(conf.PotentialToDac(0.1L));
    // One count of the current converter on the chosen range, and the readout's last digit.
    EXPECT_NEAR(ReadoutValue(direct.CurrentLabel()->text(), "I = ", "A"),
                static_cast<double>(appliedV / (kRs + kRct)),
                static_cast<double>(conf.CurrentPerCount(kRange1mA)) + 1e-9);
    EXPECT_NEAR(ReadoutValue(direct.PotentialLabel()->text(), "E = ", "V"), 0.1, 1e-3);
    EXPECT_EQ(form->StatusPanel(0)->text(), direct.PotentialLabel()->text());
    EXPECT_EQ(form->StatusPanel(1)->text(), direct.CurrentLabel()->text());

    // Method page: cyclic voltammetry from the tree, scan rate and cycles typed into the grid.
    form->PageControl1()->setCurrentWidget(form->MethodSheet());
    TechniqueTreeWidget& tree = *form->MethodTreeView();
    const QList<QTreeWidgetItem*> groups = tree.findItems("CyclicVoltammetry", Qt::MatchExactly);
    ASSERT_EQ(groups.size(), 1);
    ASSERT_GT(groups.front()->childCount(), 0);
    QTreeWidgetItem* cv = groups.front()->child(0);
    ASSERT_EQ(cv->text(0), "Standard");
    tree.scrollToItem(cv);
    grid_test::MouseClick(tree.viewport(), tree.visualItemRect(cv).center());
    QApplication::processEvents();
    EXPECT_EQ(Param("Method").Working.Index, 1);
    EXPECT_EQ(Param("Technique").Working.Index, 0);
    TypeIntoGrid("Scanrate", "1000");  // mV/s
    TypeIntoGrid("N scans", "2");
    EXPECT_EQ(Param("Scanrate").Working.Value, 1.0L);
    EXPECT_EQ(Param("N scans").Working.IntValue, 2);

    // Start: the result page shows the run with the axes of a voltammogram.
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), 2);
    EXPECT_EQ(form->StatusPanel(5)->text(), "Measurement in progress");
    EXPECT_EQ(form->PageControl1()->currentWidget(), form->ResultSheet());
    const TZtAattributes& axes = form->ResultGraph()->Graphattributes();
    EXPECT_EQ(axes.mlegends.XaxisLabel, "Potential ");
    EXPECT_EQ(axes.maxisoutlook.Xaxis.UnitText, "V");
    EXPECT_EQ(axes.mlegends.YaxisLabel, "Current");
    EXPECT_EQ(axes.maxisoutlook.Yaxis.UnitText, "A");
    EXPECT_EQ(axes.mlegends.ZaxisLabel, "index");
    EXPECT_EQ(axes.maxisoutlook.Zaxis.UnitText, "");
    EXPECT_FALSE(ButtonOf(form->StartAction()).isEnabled());
    EXPECT_TRUE(ButtonOf(form->AbortAction()).isEnabled());
    EXPECT_TRUE(form->ContinueAction()->isVisible());  // no point of the scan yet
    Tick();
    Tick();
    EXPECT_GT(ShownPoints(), 0);
    EXPECT_FALSE(form->ContinueAction()->isVisible());
    PollUntilIdle();
    ASSERT_EQ(Channel().State(), 1);
    EXPECT_EQ(form->StatusPanel(5)->text(), "Scan completed");
    // One curve per cycle, 0 V -> 1 V -> -1 V -> 0 V in 10 mV steps: 401 points each.
    Tztlinelist& curves = form->Containers().resultdata.LineList();
    ASSERT_EQ(curves.Count(), 2);
    EXPECT_EQ(curves.GetItem(1)->Count(), 401);
    EXPECT_EQ(curves.GetItem(2)->Count(), 401);
    const std::int32_t fullRun = ShownPoints();
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());

    // The file is in the data folder and at the top of the history panel.
    ASSERT_EQ(form->HistoryList().Count(), 1);
    const std::filesystem::path firstFile = form->HistoryList().Record(1).Path;
    EXPECT_TRUE(std::filesystem::exists(firstFile));
    EXPECT_EQ(firstFile.parent_path(), ProgramDataHandlingOptions().ProjectFolder());
    EXPECT_EQ(firstFile.parent_path().parent_path().parent_path(),
              ProgramDataHandlingOptions().DataFolder());
    ASSERT_EQ(HistoryView().topLevelItemCount(), 1);

    // A second run: Pause, Resume, Abort.
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), 2);
    Tick();
    QAbstractButton& pause = ButtonOf(form->PauseAction());
    pause.click();
    EXPECT_EQ(form->PauseAction()->text(), "Resume");
    EXPECT_EQ(form->StatusPanel(5)->text(), "Paused");
    EXPECT_TRUE(model->Paused());
    Tick();  // points sent before the pause arrive
    const std::int32_t paused = ShownPoints();
    Tick();
    Tick();
    EXPECT_EQ(ShownPoints(), paused);
    pause.click();
    EXPECT_EQ(form->PauseAction()->text(), "Pause");
    EXPECT_EQ(form->StatusPanel(5)->text(), "Measurement in progress");
    EXPECT_FALSE(model->Paused());
    Tick();
    EXPECT_GT(ShownPoints(), paused);
    ButtonOf(form->AbortAction()).click();
    EXPECT_EQ(Channel().State(), 2);  // until the instrument reports the end
    PollUntilIdle(20);
    ASSERT_EQ(Channel().State(), 1);
    EXPECT_FALSE(instruments[0]->AbortActive());
    EXPECT_EQ(form->StatusPanel(5)->text(), "Scan completed");
    EXPECT_LT(ShownPoints(), fullRun);
    ASSERT_EQ(form->HistoryList().Count(), 2);
    ASSERT_EQ(HistoryView().topLevelItemCount(), 2);

    // A double click on the first run's row brings its curves back; the file moves to the top
    // of the history without a second entry.
    DoubleClickHistoryRow(1);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_EQ(curves.Count(), 2);
    EXPECT_EQ(ShownPoints(), fullRun);
    ASSERT_EQ(form->HistoryList().Count(), 2);
    EXPECT_EQ(form->HistoryList().Record(1).Path, firstFile.string());
    EXPECT_EQ(HistoryView().topLevelItemCount(), 2);

    // Disconnect, connect again.
    ClickConnect();
    EXPECT_EQ(Channel().State(), 0);
    EXPECT_EQ(form->ConnectSpeedButton()->text(), "Connect");
    ClickConnect();
    EXPECT_EQ(Channel().State(), 1);
    EXPECT_EQ(form->ConnectSpeedButton()->text(), "Connected");
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());

    // Restart over the same program folder: method, placement and history come back.
    form->setGeometry(60, 50, 1000, 720);
    const WindowPlacement placement = form->CurrentPlacement();
    form.reset();
    ProgramChannels().Reset();
    Make();
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_EQ(form->CurrentPlacement(), placement);
    EXPECT_EQ(Param("Method").Working.Index, 1);
    EXPECT_EQ(Param("Technique").Working.Index, 0);
    EXPECT_EQ(Param("Scanrate").Working.Value, 1.0L);
    EXPECT_EQ(Param("N scans").Working.IntValue, 2);
    const QTreeWidgetItem* chosen = form->MethodTreeView()->currentItem();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(0), "Standard");
    ASSERT_NE(chosen->parent(), nullptr);
    EXPECT_EQ(chosen->parent()->text(0), "CyclicVoltammetry");
    ASSERT_EQ(form->HistoryList().Count(), 2);
    EXPECT_EQ(form->HistoryList().Record(1).Path, firstFile.string());
    EXPECT_EQ(HistoryView().topLevelItemCount(), 2);
}

}  // namespace
