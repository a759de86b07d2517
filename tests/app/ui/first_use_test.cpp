// What a new user does first, through the main window's controls, on a simulated instrument with
// a Randles cell and on the virtual clock: find and connect the instrument, switch the cell on
// at a potential, run a cyclic voltammogram from the technique tree and the method grid, pause,
// resume and abort a run, reopen a file from the history, reconnect, and find method, window
// and history again after a restart; then runs of several techniques one after the other, with
// their scan numbers, the scans each graph draws and an impedance run at one frequency.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ui/current_interrupt_view.h"
#include "app/multi_channel.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/gui_form.h"
#include "app/ui/result_sheet_bars.h"
#include "app/ui/technique_tree_widget.h"
#include "channel/tchannels.h"
#include "data/datahandoptions.h"
#include "data/kxresultfiles_reflist.h"
#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "data/ui/file_panel.h"
#include "graph/ui/radio_group.h"
#include "graph/ui/z_man.h"
#include "graph/z_pars.h"
#include "graph/z_strans.h"
#include "instrument/comdespatcher.h"
#include "instrument/conversion_settings.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "parameters/g_parametersets.h"
#include "parameters/list_parameter.h"
#include "parameters/ui/g_grid.h"
#include "parameters/ui/g_interface.h"
#include "parameters/ui/tkedit.h"
#include "platform/message_sink.h"
#include "platform/text_encoding.h"
#include "service/ui/test_frame_form.h"
#include "simulator/cell_models.h"
#include "simulator/direct_answers.h"
#include "simulator/program_instruments_cells.h"
#include "simulator/run_model.h"
#include "simulator/simulated_instrument.h"
#include "tests/app/ui/gui_form_fixture.h"
#include "tests/channel/channel_test_support.h"
#include "tests/parameters/ui/grid_test_support.h"
#include "tests/simulator/run_model_test_support.h"
#include "tests/support/menu_clicks.h"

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

// True when an indicator label shows lit: its text in the colour of an enabled label, also
// while a run has locked the page it stands on.
bool ShownLit(const QLabel& label) {
    const QColor shown = label.palette().color(
        label.isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    return shown == QApplication::palette().color(QPalette::Active, QPalette::WindowText) &&
           shown != QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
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
    // The direct page's radio button of a current range; none when it is not shown.
    QRadioButton* RangeButton(std::uint8_t rangeIndex) {
        const QString name = QString::fromStdString(I_config::CurrentRangeName(rangeIndex));
        for (QRadioButton* radio : Direct().RangeGroup()->findChildren<QRadioButton*>())
            if (!radio->isHidden() && radio->text() == name) return radio;
        return nullptr;
    }
    // Tools > "CurrentInterrupt", then in the window the interpolation and "Apply" clicked:
    // the memo's lines.
    QStringList ApplyCurrentInterrupt(const char* interpolation) {
        QStringList memo;
        form->RunModal = [&](QDialog& dialog) {
            auto* window = dynamic_cast<TCurrIntrView*>(&dialog);
            ASSERT_NE(window, nullptr);
            window->show();
            QApplication::processEvents();
            for (QRadioButton* radio : window->Interpolation()->findChildren<QRadioButton*>())
                if (radio->text() == interpolation)  // on its indicator: the button spans
                    grid_test::MouseClick(radio, QPoint(radio->height() / 2, radio->height() / 2));
            grid_test::MouseClick(window->ApplyButton(), window->ApplyButton()->rect().center());
            memo = window->Memo()->toPlainText().split(u'\n');
            window->close();
        };
        QAction* action = form->ToolAction("CurrentInterrupt");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        form->RunModal = nullptr;
        return memo;
    }
    // On the direct page: the first cell connection, the range, the potential typed and
    // applied, the cell switched on.
    void SwitchCellOn(std::uint8_t rangeIndex, const char* volts) {
        form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
        DirectPageWidget& direct = Direct();
        direct.ConnectionBox()->setCurrentIndex(1);
        Q_EMIT direct.ConnectionBox()->activated(1);
        QRadioButton* range = RangeButton(rangeIndex);
        ASSERT_NE(range, nullptr) << I_config::CurrentRangeName(rangeIndex);
        range->click();
        direct.PotentialEdit()->selectAll();
        KeyClicks(direct.PotentialEdit(), volts);
        direct.PotentialApply()->click();
        if (!answers->Settings().cellOn) direct.CellBox()->click();
    }
    // The tool button that shows a measurement action.
    QAbstractButton& ButtonOf(QAction* action) {
        auto* bar = form->findChild<QToolBar*>("MeasurementToolBar");
        return *qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
    }
    // Types a number into the value cell of the named grid row and takes it with Down.
    void TypeIntoGrid(const std::string& row, const std::string& text) {
        TypeIntoGridCell(row, text);
        Tmulticolparametergrid& grid = *form->MethodGrid();
        KeyClick(grid.NumberEditor(), Qt::Key_Down);
        QApplication::processEvents();
    }
    // Types text into the value cell of the named grid row and leaves the editor open.
    void TypeIntoGridCell(const std::string& row, const std::string& text) {
        Tmulticolparametergrid& grid = *form->MethodGrid();
        ClickCell(grid, 1, RowOf(grid, row));
        ASSERT_EQ(grid.ActiveEditor(), grid.NumberEditor()) << row;
        grid.NumberEditor()->selectAll();
        KeyClicks(grid.NumberEditor(), text);
    }
    // Polls as the window's timer does until the active channel leaves the run.
    void PollUntilIdle(int maxTicks = 2000) {
        for (int tick = 0; tick < maxTicks && Channel().State() == ChannelState::Measuring; ++tick)
            Tick();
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

    // Start, then poll until the run has ended.
    void RunMethod() {
        ButtonOf(form->StartAction()).click();
        ASSERT_EQ(Channel().State(), ChannelState::Measuring);
        PollUntilIdle();
        ASSERT_EQ(Channel().State(), ChannelState::Idle);
    }
    // The text of a column of the file panel's top row (the newest file).
    QString NewestFileColumn(const QString& caption) {
        QTreeWidget& view = HistoryView();
        const QTreeWidgetItem* header = view.headerItem();
        for (int c = 0; c < header->columnCount(); ++c)
            if (header->text(c) == caption && view.topLevelItemCount() > 0)
                return view.topLevelItem(0)->text(c);
        ADD_FAILURE() << "no column " << caption.toStdString();
        return {};
    }
    Tztlinelist& Curves() { return form->Containers().resultdata.LineList(); }
    std::vector<bool> ShownCurves() {
        std::vector<bool> shown;
        for (std::int32_t i = 1; i <= Curves().Count(); ++i)
            shown.push_back(Curves().GetItem(i)->Visible);
        return shown;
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
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_LT(clock.TickCount() - before, kConnectWithoutCtsWaitMs);
    EXPECT_THAT(instruments[0]->ConsoleLines(), testing::IsEmpty());
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_EQ(form->ConnectSpeedButton()->text(), "Connected");
    EXPECT_TRUE(form->ConnectSpeedButton()->isChecked());
    EXPECT_TRUE(form->PollTimer()->isActive());
    EXPECT_TRUE(form->DirectControlSheet()->isEnabled());

    // Direct page: the cell on the first cell connection, 1 mA range, 0.1 V.
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.1"));
    DirectPageWidget& direct = Direct();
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
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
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
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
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
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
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
    EXPECT_EQ(Channel().State(), ChannelState::Measuring);  // until the instrument reports the end
    PollUntilIdle(20);
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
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
    EXPECT_EQ(Channel().State(), ChannelState::NotConnected);
    EXPECT_EQ(form->ConnectSpeedButton()->text(), "Connect");
    ClickConnect();
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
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

// The connection box shows "Cell Estat4" from the start, so after Connect the cell goes on
// without choosing the connection again; "Off" takes the cell box away.
TEST_F(FirstUseTest, CellBoxServesTheConnectionShownAfterConnect) {
    Make();
    ClickConnect();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
    DirectPageWidget& direct = Direct();
    EXPECT_EQ(direct.ConnectionBox()->currentText(), "Cell Estat4");
    ASSERT_TRUE(direct.CellBox()->isEnabled());
    direct.CellBox()->click();
    EXPECT_TRUE(answers->Settings().cellOn);
    direct.CellBox()->click();
    EXPECT_FALSE(answers->Settings().cellOn);

    direct.ConnectionBox()->setCurrentIndex(0);
    Q_EMIT direct.ConnectionBox()->activated(0);
    EXPECT_FALSE(direct.CellBox()->isEnabled());
    EXPECT_FALSE(direct.CellBox()->isChecked());
}

// A linear sweep 0 V -> 0.3 V run while the direct page held the cell on at 0.5 V. The method
// leaves the cell off (the page then shows "Off" and 0 V) or on at "E standby". At the next
// polls the readout, the status bar and the readings the remote library asks for show the cell
// as the run left it, and "cell on" ticked again applies the potential the field shows.
TEST_F(FirstUseTest, AfterARunTheDirectPageShowsTheCellAsTheRunLeftIt) {
    Make();
    ClickConnect();
    ChooseTechnique("LinearSweep", "Standard");
    TypeIntoGrid("E end", "0.3");
    const double count =
        static_cast<double>(Channel().DeviceConf().CurrentPerCount(kRange1mA)) + 1e-9;
    const double ohms = static_cast<double>(kRs + kRct);
    // An idle report leaves every 250 ms and reaches the readout at the poll after.
    const auto nextReport = [this] {
        for (int tick = 0; tick < 3; ++tick) Tick();
    };
    const struct {
        const char* name;
        bool cellAfter;
        double standbyV;
    } cases[] = {
        {"cell off after the run", false, 0},
        {"cell on at 0.2 V after the run", true, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.5"));
        DirectPageWidget& direct = Direct();
        nextReport();
        ASSERT_NEAR(ReadoutValue(direct.PotentialLabel()->text(), "E = ", "V"), 0.5, 1e-3);
        if (c.cellAfter) {
            // The method page offers "Cell after meas" from the access level "Advanced" on.
            KeyClick(form->AccessComboBox(), Qt::Key_Down);
            ASSERT_EQ(form->AccessComboBox()->currentText(), "Advanced");
        }
        Tmethodparameters& method = Channel().GetMethodParameters();
        method.ParamByName("Cell after meas").Working.Flag = c.cellAfter;
        method.ParamByName("Cell after meas.E standby").Working.Value = c.standbyV;
        ASSERT_NO_FATAL_FAILURE(RunMethod());
        EXPECT_THAT(messages.Messages(), testing::IsEmpty());

        form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
        nextReport();
        // With the cell off its electrodes rest at the open-circuit potential, 0 V.
        EXPECT_EQ(direct.CellBox()->isChecked(), c.cellAfter);
        EXPECT_EQ(direct.PotentialEdit()->text().toDouble(), c.standbyV);
        EXPECT_NEAR(ReadoutValue(direct.PotentialLabel()->text(), "E = ", "V"), c.standbyV, 1e-3);
        EXPECT_NEAR(ReadoutValue(direct.CurrentLabel()->text(), "I = ", "A"), c.standbyV / ohms,
                    count);
        EXPECT_EQ(form->StatusPanel(0)->text(), direct.PotentialLabel()->text());
        EXPECT_EQ(form->StatusPanel(1)->text(), direct.CurrentLabel()->text());
        double amperes = std::nan("");
        double we2Amperes = std::nan("");
        double volts = std::nan("");
        ASSERT_TRUE(form->Direct().ReadDirectValues(amperes, we2Amperes, volts));
        EXPECT_NEAR(volts, c.standbyV, 1e-3);
        EXPECT_NEAR(amperes, c.standbyV / ohms, count);

        // The cell on again: a connection chosen with the keyboard after "Off", the box ticked
        // with the mouse.
        if (direct.ConnectionBox()->currentIndex() == 0)
            KeyClick(direct.ConnectionBox(), Qt::Key_Down);
        ASSERT_EQ(direct.ConnectionBox()->currentText(), "Cell Estat4");
        if (direct.CellBox()->isChecked()) gui_form_test::Click(direct.CellBox());
        ASSERT_FALSE(answers->Settings().cellOn);
        gui_form_test::Click(direct.CellBox());
        ASSERT_TRUE(answers->Settings().cellOn);
        nextReport();
        EXPECT_NEAR(ReadoutValue(direct.PotentialLabel()->text(), "E = ", "V"), c.standbyV, 1e-3);
        EXPECT_NEAR(ReadoutValue(direct.CurrentLabel()->text(), "I = ", "A"), c.standbyV / ohms,
                    count);
    }
}

// The direct page as the instrument is after runs, on the Randles cell (1100 ohm DC): a run
// leaves the connection it made ("Cell Estat4" for "Cell-4EL"), so the box shows it and "cell
// on" serves it at once; with "Cell after meas" after a run that left the cell off, the box
// still shows the connection with the cell on at the standby potential.
TEST_F(FirstUseTest, TheDirectPageShowsTheConnectionTheRunLeft) {
    Make();
    ClickConnect();
    ChooseTechnique("LinearSweep", "Standard");
    TypeIntoGrid("E end", "0.3");
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.5"));
    const double count =
        static_cast<double>(Channel().DeviceConf().CurrentPerCount(kRange1mA)) + 1e-9;
    DirectPageWidget& direct = Direct();

    ASSERT_NO_FATAL_FAILURE(RunMethod());
    form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_EQ(direct.ConnectionBox()->currentText(), "Cell Estat4");
    EXPECT_TRUE(direct.CellBox()->isEnabled());
    EXPECT_FALSE(direct.CellBox()->isChecked());
    EXPECT_FALSE(answers->Settings().cellOn);
    EXPECT_EQ(direct.NotAppliedLabel()->text(), "");
    // "cell on" ticked with the mouse: the cell on at the 0 V the field shows.
    gui_form_test::Click(direct.CellBox());
    EXPECT_TRUE(answers->Settings().cellOn);
    EXPECT_EQ(answers->Settings().connection, 1);
    gui_form_test::Click(direct.CellBox());
    ASSERT_FALSE(answers->Settings().cellOn);

    // The method page offers "Cell after meas" from the access level "Advanced" on.
    KeyClick(form->AccessComboBox(), Qt::Key_Down);
    ASSERT_EQ(form->AccessComboBox()->currentText(), "Advanced");
    Tmethodparameters& method = Channel().GetMethodParameters();
    method.ParamByName("Cell after meas").Working.Flag = true;
    method.ParamByName("Cell after meas.E standby").Working.Value = 0.2;
    ASSERT_NO_FATAL_FAILURE(RunMethod());
    form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_EQ(direct.ConnectionBox()->currentText(), "Cell Estat4");
    EXPECT_TRUE(direct.CellBox()->isEnabled());
    EXPECT_TRUE(direct.CellBox()->isChecked());
    EXPECT_TRUE(answers->Settings().cellOn);
    EXPECT_EQ(direct.PotentialEdit()->text(), "0.200");
    EXPECT_EQ(direct.NotAppliedLabel()->text(), "");
    EXPECT_NEAR(ReadoutValue(direct.CurrentLabel()->text(), "I = ", "A"),
                0.2 / static_cast<double>(kRs + kRct), count);
    // "cell on" cleared with the mouse switches the cell off.
    gui_form_test::Click(direct.CellBox());
    EXPECT_FALSE(answers->Settings().cellOn);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// A potential the instrument refused, or one typed and not applied, is marked as not applied
// with the potential the instrument holds; "Apply" of an allowed one takes the mark away.
TEST_F(FirstUseTest, APotentialNotAppliedIsMarkedSo) {
    Make();
    ClickConnect();
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.2"));
    DirectPageWidget& direct = Direct();
    const std::uint16_t held = answers->Settings().dacCode;
    ASSERT_EQ(held, Channel().DeviceConf().PotentialToDac(0.2L));
    EXPECT_EQ(direct.NotAppliedLabel()->text(), "");

    const struct {
        const char* typed;
        bool apply;
    } cases[] = {{"20", true}, {"0.4", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.Clear();
        direct.PotentialEdit()->setFocus();
        direct.PotentialEdit()->selectAll();
        KeyClicks(direct.PotentialEdit(), c.typed);
        if (c.apply) gui_form_test::Click(direct.PotentialApply());
        for (int tick = 0; tick < 3; ++tick) Tick();
        EXPECT_EQ(answers->Settings().dacCode, held);
        EXPECT_EQ(direct.NotAppliedLabel()->text(), "not applied;\napplied: 0.200 V");
        EXPECT_EQ(messages.Messages().size(), c.apply ? 1u : 0u);
    }
    gui_form_test::Click(direct.PotentialApply());
    EXPECT_EQ(answers->Settings().dacCode, Channel().DeviceConf().PotentialToDac(0.4L));
    EXPECT_EQ(direct.NotAppliedLabel()->text(), "");
}

// After a disconnect the readout and the status bar show no readings that look live, and the
// status bar says what became of the cell, which the disconnect switched off.
TEST_F(FirstUseTest, ADisconnectLeavesNoLiveReadings) {
    Make();
    ClickConnect();
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.3"));
    DirectPageWidget& direct = Direct();
    for (int tick = 0; tick < 3; ++tick) Tick();
    ASSERT_NEAR(ReadoutValue(form->StatusPanel(0)->text(), "E = ", "V"), 0.3, 1e-3);
    ASSERT_TRUE(direct.CellBox()->isChecked());

    gui_form_test::Click(form->ConnectSpeedButton());
    ASSERT_EQ(Channel().State(), ChannelState::NotConnected);
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_FALSE(answers->Settings().cellOn);
    EXPECT_EQ(form->StatusPanel(0)->text(), "");
    EXPECT_EQ(form->StatusPanel(1)->text(), "");
    EXPECT_EQ(direct.PotentialLabel()->text(), "E = ");
    EXPECT_EQ(direct.CurrentLabel()->text(), "I = ");
    EXPECT_FALSE(direct.CellBox()->isChecked());
    EXPECT_EQ(form->StatusPanel(5)->text(),
              "Disconnected: the instrument switched the cell off as it let go");
}

// Tools > "Verify performance" at the Service level, group "Signals" executed and the window
// closed: the direct page shows the 1 kOhm dummy on at -3.2 V as the test left it, and reads
// it. Executed again and closed after "Disconnect all loads": the cell off on "Cell Estat4".
// A linear sweep on "Cell-4EL" afterwards measures the cell: its slope gives Rs + Rct =
// 1100 ohm, not the dummy's 1000.
TEST_F(FirstUseTest, TheDirectPageShowsTheCellAServiceWindowLeft) {
    Make();
    ClickConnect();
    messages.Clear();
    // Ctrl+End in the technique tree offers and chooses the Service level.
    ASSERT_TRUE(form->Method().TreeKeyDown(true, true));
    form->UpdateActions();
    DirectPageWidget& direct = Direct();
    for (const bool disconnectLoads : {false, true}) {
        SCOPED_TRACE(disconnectLoads ? "all loads disconnected" : "left as the test ends");
        form->RunModal = [&](QDialog& dialog) {
            auto* frame = dynamic_cast<TTestFrameForm*>(&dialog);
            ASSERT_NE(frame, nullptr);
            frame->show();
            QApplication::processEvents();
            gui_form_test::Click(frame->GroupButton(5));
            gui_form_test::Click(frame->ExecuteButton());
            if (disconnectLoads) {
                auto* bar = frame->findChild<QMenuBar*>();
                ASSERT_NE(bar, nullptr);
                ASSERT_TRUE(menu_clicks::ChooseMenuBarItem(*bar, "Tools", "Disconnect all loads"));
            }
            gui_form_test::Click(frame->CloseButton());
        };
        ASSERT_TRUE(gui_form_test::ChooseMenuItem(*form, "&Tools", "Verify performance"));
        form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
        for (int tick = 0; tick < 3; ++tick) Tick();
        EXPECT_EQ(answers->Settings().cellOn, !disconnectLoads);
        EXPECT_EQ(direct.CellBox()->isChecked(), !disconnectLoads);
        EXPECT_TRUE(direct.CellBox()->isEnabled());
        if (disconnectLoads) {
            EXPECT_EQ(direct.ConnectionBox()->currentText(), "Cell Estat4");
            EXPECT_NEAR(ReadoutValue(direct.CurrentLabel()->text(), "I = ", "A"), 0, 1e-6);
        } else {
            EXPECT_EQ(direct.ConnectionBox()->currentText(), "1kOhm Estat");
            EXPECT_EQ(direct.PotentialEdit()->text(), "-3.200");
            EXPECT_NEAR(ReadoutValue(direct.PotentialLabel()->text(), "E = ", "V"), -3.2, 1e-3);
        }
        EXPECT_EQ(direct.NotAppliedLabel()->text(), "");
    }
    form->RunModal = nullptr;

    ChooseTechnique("LinearSweep", "Standard");
    TypeIntoGrid("E end", "0.3");
    ASSERT_NO_FATAL_FAILURE(RunMethod());
    const TZtLine& sweep = *Curves().GetItem(Curves().Count());
    ASSERT_GT(sweep.Count(), 10);
    const std::int32_t last = sweep.Count();
    const double ohms = static_cast<double>((sweep.Get(1, last) - sweep.Get(1, 2)) /
                                            (sweep.Get(2, last) - sweep.Get(2, 2)));
    // 1 % for the charging current of Cdl (50 nA at 50 mV/s) and the ADC's counts.
    EXPECT_NEAR(ohms, static_cast<double>(kRs + kRct), 11.0);
}

// A new scan is numbered by its place in the channel's result list, which only a cyclic
// voltammogram (or separate cycles or levels) starts afresh: the file panel's "Cycle" and the
// third column of a time-based scan's points count on across runs.
TEST_F(FirstUseTest, CycleIsTheScanNumberInTheChannelsResultList) {
    Make();
    ClickConnect();
    ChooseTechnique("LinearSweep", "Standard");
    TypeIntoGrid("Scanrate", "1000");  // mV/s
    RunMethod();
    EXPECT_EQ(NewestFileColumn("Cycle"), "1");
    RunMethod();
    EXPECT_EQ(NewestFileColumn("Cycle"), "2");
    EXPECT_EQ(Curves().Count(), 2);

    ChooseTechnique("CyclicVoltammetry", "Standard");
    TypeIntoGrid("Scanrate", "1000");
    TypeIntoGrid("N scans", "2");
    RunMethod();
    ASSERT_EQ(Curves().Count(), 2);  // the sweeps before are gone, one curve per cycle

    ChooseTechnique("Transients", "ChronoAmperometry");
    RunMethod();
    EXPECT_EQ(NewestFileColumn("Cycle"), "3");
    ASSERT_EQ(Curves().Count(), 3);
    const TZtLine& transient = *Curves().GetItem(3);
    ASSERT_GT(transient.Count(), 0);
    for (std::int32_t row = 1; row <= transient.Count(); ++row)
        EXPECT_EQ(transient.Get(3, row), 3.0L) << "row " << row;
}

// Earlier scans stay in the channel's result list whatever the technique; the "Scan" page's
// check marks, "Hide all", "Show all" and "Hide previous" decide which of them the result
// graph draws.
TEST_F(FirstUseTest, ScanPageHidesTheScansOfEarlierTechniques) {
    Make();
    ClickConnect();
    ChooseTechnique("CyclicVoltammetry", "Standard");
    TypeIntoGrid("Scanrate", "1000");
    TypeIntoGrid("N scans", "2");
    RunMethod();
    ChooseTechnique("Transients", "ChronoAmperometry");
    RunMethod();
    using testing::ElementsAre;
    EXPECT_THAT(ShownCurves(), ElementsAre(true, true, true));
    EXPECT_EQ(form->ResultGraph()->Graphattributes().mlegends.XaxisLabel, "time");

    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    auto& bars = *form->findChild<ResultSheetBars*>();
    bars.PageControl5()->setCurrentIndex(0);
    QListWidget& scans = *form->findChild<QListWidget*>("ScanCheckListBox");
    ASSERT_EQ(scans.count(), 3);
    QCheckBox& hidePrevious = *bars.HidePrevScans();
    hidePrevious.click();
    EXPECT_THAT(ShownCurves(), ElementsAre(false, false, true));
    EXPECT_EQ(scans.item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(scans.item(2)->checkState(), Qt::Checked);

    // The next run, an impedance run, again shows only itself.
    ChooseTechnique("Impedance", "Constant E");
    ResizeListParameter(Param("Frequencies"), 2);
    RunMethod();
    EXPECT_THAT(ShownCurves(), ElementsAre(false, false, false, true));
    hidePrevious.click();
    EXPECT_THAT(ShownCurves(), ElementsAre(true, true, true, true));

    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    bars.HideAllButton()->click();
    EXPECT_THAT(ShownCurves(), ElementsAre(false, false, false, false));
    scans.setFocus();
    scans.setCurrentRow(3);
    KeyClick(&scans, Qt::Key_Space, " ");
    EXPECT_EQ(scans.item(3)->checkState(), Qt::Checked);
    EXPECT_THAT(ShownCurves(), ElementsAre(false, false, false, true));
    bars.ShowAllButton()->click();
    EXPECT_THAT(ShownCurves(), ElementsAre(true, true, true, true));
    for (int k = 0; k < scans.count(); ++k) EXPECT_EQ(scans.item(k)->checkState(), Qt::Checked);
}

// An impedance run at one frequency gives one point per result; a curve of one point has no
// line, so the result graph marks the point itself.
TEST_F(FirstUseTest, SingleFrequencyImpedanceRunIsDrawn) {
    Make();
    ClickConnect();
    ChooseTechnique("Impedance", "Constant E");
    ResizeListParameter(Param("Frequencies"), 1);
    RunMethod();
    ASSERT_EQ(Curves().Count(), 1);
    ASSERT_EQ(Curves().GetItem(1)->Count(), 1);

    // The picture differs from the one drawn without lines (the data appearance's line style
    // "none"), whose axes are the same.
    TZtGraph& graph = *form->ResultGraph();
    form->PageControl1()->setCurrentWidget(form->ResultSheet());
    const auto picture = [&graph] {
        graph.Refresh();
        graph.repaint();
        return graph.Frame();
    };
    const QImage drawn = picture();
    graph.Graphattributes().mdataoutlook.linestyle = 0;
    const QImage withoutLines = picture();
    ASSERT_FALSE(drawn.isNull());
    EXPECT_NE(drawn, withoutLines);
}

// The text a field of the direct page shows.
QString Shown(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(field)) return spin->text();
    if (const auto* box = qobject_cast<const QComboBox*>(field)) return box->currentText();
    return {};
}

// While the link is idle the instrument reports its readings every poll, and each report
// refreshes the direct page. A field being typed into keeps what the user typed, and keeps
// the value once the user moved on, until a handler takes it; a refresh that put the page's
// older value back made the potential snap to "0.000" while it was typed.
TEST_F(FirstUseTest, IdleReportsLeaveWhatIsTypedIntoTheDirectPage) {
    Make();
    ClickConnect();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    form->PageControl1()->setCurrentWidget(form->DirectControlSheet());
    DirectPageWidget& direct = Direct();
    const auto chooseConnection = [&direct](const char* item) {
        const int index = direct.ConnectionBox()->findText(item);
        ASSERT_GE(index, 0) << item;
        direct.ConnectionBox()->setCurrentIndex(index);
        Q_EMIT direct.ConnectionBox()->activated(index);
    };
    const auto clickButton = [&direct](const char* text) {
        for (QAbstractButton* button : direct.findChildren<QAbstractButton*>())
            if (button->text() == text && button->isVisible()) return button->click();
        ADD_FAILURE() << "no button " << text;
    };
    // Each field by its component name, with what the user does first to show it; a choice
    // box is set with the Down key. The Tessel32 channel and the ITEST loads are not shown
    // on this instrument at this access level.
    struct Field {
        const char* name;
        std::function<void()> show;
        const char* typed;  // "Down" for a choice box
        const char* typedShown;
        const char* taken;  // shown once the focus moved on
    };
    const Field fields[] = {
        {"Kedit1", [&] { chooseConnection("Cell Estat4"); }, "0.25", "0.25", "0.250"},
        {"muxchannelEdit", nullptr, "17", "17", "17"},
        {"Kedit3", [&] { chooseConnection("Cell Istat4"); }, "12.5", "12.5", "12.5"},
        {"ComboBox1", nullptr, "Down", "mA", "mA"},
        {"Kedit4", [&] { chooseConnection("Cell BiStat4"); }, "0.125", "0.125", "0.125"},
        {"Kedit6", nullptr, "0.05", "0.05", "0.050"},
        {"Kedit7", nullptr, "250", "250", "250"},
        {"Kedit8", nullptr, "1.5", "1.5", "1.500"},
        {"Kedit9", nullptr, "2.25", "2.25", "2.250"},
        {"ACinEdit", [&] { clickButton("Ext ACin"); }, "0.5", "0.5", "0.500"},
        {"Kedit2",
         [&] {
             chooseConnection("Cell Estat4");
             clickButton("IRcorr");
         },
         "150", "150", "150.0"},
        {"pdanrEdit", nullptr, "3", "3", "3"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        if (f.show) f.show();
        auto* field = direct.findChild<QWidget*>(f.name);
        ASSERT_NE(field, nullptr);
        for (int t = 0; t < direct.Sheets()->count(); ++t)
            if (direct.Sheets()->widget(t)->isAncestorOf(field))
                direct.Sheets()->setCurrentIndex(t);
        ASSERT_TRUE(field->isVisible());
        ASSERT_TRUE(field->isEnabled());
        // The focus a click gives comes with the platform's own mouse events only.
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(field->hasFocus());
        if (std::string(f.typed) == "Down") {
            KeyClick(field, Qt::Key_Down);
        } else {
            QMetaObject::invokeMethod(field, "selectAll");
            KeyClicks(field, f.typed);
        }
        const QString readout = direct.CurrentLabel()->text();
        for (int tick = 0; tick < 3; ++tick) Tick();
        EXPECT_EQ(Shown(field).toStdString(), f.typedShown);
        KeyClick(field, Qt::Key_Tab);
        EXPECT_FALSE(field->hasFocus());
        for (int tick = 0; tick < 3; ++tick) Tick();
        EXPECT_EQ(Shown(field).toStdString(), f.taken);
        EXPECT_TRUE(direct.CurrentLabel()->text().startsWith("I = "));
        EXPECT_NE(direct.CurrentLabel()->text(), "I = ") << readout.toStdString();
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());

    // The potential typed first is the one "Apply" sends.
    chooseConnection("Cell Estat4");
    direct.PotentialApply()->click();
    const Tdevice_conf& conf = Channel().DeviceConf();
    EXPECT_EQ(answers->Settings().dacCode, conf.PotentialToDac(0.25L));
}

// A value typed into the method grid and taken with Return is the one the run uses and the
// data file records, also when Start is clicked at once; a value outside its limits stops
// Start with the grid's message.
TEST_F(FirstUseTest, ReturnTakesTheTypedValueForTheNextRun) {
    Make();
    ClickConnect();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    ChooseTechnique("CyclicVoltammetry", "Standard");
    Tmulticolparametergrid& grid = *form->MethodGrid();

    // Out of limits: Return and Start both refuse it, and the editor keeps the text.
    TypeIntoGridCell("Scanrate", "2e10");
    KeyClick(grid.NumberEditor(), Qt::Key_Return);
    ButtonOf(form->StartAction()).click();
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_FALSE(model->Running());
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].text, "Scanrate must be lower than 10000000000mV/s");
    EXPECT_EQ(messages.Messages()[1].text, messages.Messages()[0].text);
    EXPECT_EQ(grid.ActiveEditor(), grid.NumberEditor());
    EXPECT_EQ(static_cast<double>(Param("Scanrate").Working.Value), 0.05);

    // 200 mV/s, Return, Start: 10 mV steps 50 ms apart, not the 200 ms of the old 50 mV/s.
    grid.NumberEditor()->selectAll();
    KeyClicks(grid.NumberEditor(), "200");
    KeyClick(grid.NumberEditor(), Qt::Key_Return);
    EXPECT_EQ(grid.ActiveEditor(), nullptr);
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    EXPECT_EQ(model->Method().intervalNs, 50'000'000u);
    PollUntilIdle();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    // The run's scans went into one data set.
    ASSERT_GE(form->HistoryList().Count(), 1);
    const std::filesystem::path file = form->HistoryList().Record(1).Path;
    ASSERT_EQ(file.extension(), ".kds");
    TkxResultlist saved(0, clock);
    saved.LoadDataSet(file, true);
    ASSERT_GE(saved.Count(), 1);
    for (std::int32_t i = 1; i <= saved.Count(); ++i) {
        Tmethodparameters& method = saved.GetResult(i).MethodSet;
        method.RebuildIndex();
        // The file keeps 15 significant digits.
        EXPECT_NEAR(static_cast<double>(method.ParamByName("Scanrate").Working.Value), 0.2, 1e-12)
            << "scan " << i;
    }

    // Typed and not taken: Start takes it over first.
    ChooseTechnique("CyclicVoltammetry", "Standard");
    TypeIntoGridCell("Scanrate", "100");
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    EXPECT_EQ(model->Method().intervalNs, 100'000'000u);
    PollUntilIdle();
    EXPECT_EQ(messages.Messages().size(), 2u);
}

// The method went to disk only at exit: a program killed in a run lost the method it ran, and
// the next start showed the method of the start before.
TEST_F(FirstUseTest, AProgramKilledInARunKeepsTheMethodItStarted) {
    Make();
    ClickConnect();
    ChooseTechnique("CyclicVoltammetry", "Standard");
    TypeIntoGridCell("Scanrate", "300");
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    // What a kill now leaves: no exit writes the file.
    const std::filesystem::path stored = temp / "kelvosoft.kmf";
    const std::filesystem::path leftByTheKill = temp / "killed.kmf";
    ASSERT_TRUE(std::filesystem::exists(stored));
    std::filesystem::copy_file(stored, leftByTheKill);
    PollUntilIdle();

    ChooseTechnique("LinearSweep", "Standard");
    form.reset();
    std::filesystem::copy_file(leftByTheKill, stored,
                               std::filesystem::copy_options::overwrite_existing);
    ProgramChannels().Reset();
    Make();
    EXPECT_EQ(MethodGroup(), 1);
    EXPECT_EQ(static_cast<double>(Param("Scanrate").Working.Value), 0.3);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// A value still in the grid's editor when the window closes is part of the method it saves.
TEST_F(FirstUseTest, ClosingKeepsTheValueStillBeingTyped) {
    Make();
    ChooseTechnique("CyclicVoltammetry", "Standard");
    TypeIntoGridCell("Scanrate", "300");
    Restart();
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    EXPECT_EQ(static_cast<double>(Param("Scanrate").Working.Value), 0.3);
}

// Asked to end during a run (SIGTERM), the window cannot ask its close question: the run ends
// through the end of a run first, so the points measured so far are in its data file.
TEST_F(FirstUseTest, ClosingWhenAskedToEndSavesTheRunningScan) {
    Make();
    ClickConnect();
    ChooseTechnique("LinearSweep", "Standard");
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    for (int tick = 0; tick < 20; ++tick) Tick();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    const std::int32_t measured = ShownPoints();
    ASSERT_GT(measured, 0);

    form->CloseWithoutQuestion();
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
    ASSERT_GE(form->HistoryList().Count(), 1);
    const std::filesystem::path file = form->HistoryList().Record(1).Path;
    TkxResultlist saved(0, clock);
    saved.LoadDataFile(file);
    EXPECT_GE(saved.GetResult(1).Count(), measured);
}

// File > Exit during a run asked whether to lose the data, and Yes dropped the run: its
// journal came back at the next start as the run of a program that had crashed. Yes now ends
// the run as its end does, its points in its data file and its journal gone.
TEST_F(FirstUseTest, ExitDuringARunSavesTheRunningScanWhenTheUserSaysYes) {
    const auto journals = [&] {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path()))
            if (entry.path().extension() == ".krj") found.push_back(entry.path());
        return found;
    };
    Make();
    ClickConnect();
    ChooseTechnique("LinearSweep", "Standard");
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    for (int tick = 0; tick < 20; ++tick) Tick();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    const std::int32_t measured = ShownPoints();
    ASSERT_GT(measured, 0);
    ASSERT_EQ(journals().size(), 1u);

    messages.QueueAnswer(true);
    ASSERT_TRUE(gui_form_test::ChooseMenuItem(*form, "&File", "E&xit"));
    EXPECT_THAT(messages.Messages(),
                testing::ElementsAre(platform::Message{
                    platform::MessageKind::Confirmation,
                    "Closing application will terminate measurement. The points measured so far "
                    "will be saved."}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(Channel().State(), ChannelState::Idle);
    ASSERT_GE(form->HistoryList().Count(), 1);
    const std::filesystem::path file = form->HistoryList().Record(1).Path;
    TkxResultlist saved(0, clock);
    saved.LoadDataFile(file);
    EXPECT_GE(saved.GetResult(1).Count(), measured);
    EXPECT_THAT(journals(), testing::IsEmpty());

    // The next start has nothing to recover.
    messages.Clear();
    Restart();
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// Tools > "CurrentInterrupt" > Apply on the Randles cell held at 0.5 V: the transient is the
// cell's, so the window reports i[0] = E / (Rs + Rct) and, with the exponential decay these
// cells follow, iR = Rs i[0] and R = Rs within 2 %; the line through the first three points
// after the interruption gives Rs as well.
TEST_F(FirstUseTest, CurrentInterruptFindsTheRandlesCellsSolutionResistance) {
    Make();
    ClickConnect();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.5"));
    for (int tick = 0; tick < 3; ++tick) Tick();
    const Tdevice_conf& conf = Channel().DeviceConf();
    const double current =
        static_cast<double>(conf.DacToPotential(conf.PotentialToDac(0.5L)) / (kRs + kRct));
    std::vector<QStringList> memos;
    form->RunModal = [&](QDialog& dialog) {
        auto* window = dynamic_cast<TCurrIntrView*>(&dialog);
        ASSERT_NE(window, nullptr);
        window->show();
        QApplication::processEvents();
        const auto choose = [&](const char* text) {
            for (QRadioButton* radio : window->Interpolation()->findChildren<QRadioButton*>())
                if (radio->text() == text)  // on its indicator: the button spans the group
                    grid_test::MouseClick(radio, QPoint(radio->height() / 2, radio->height() / 2));
        };
        const auto apply = [&] {
            grid_test::MouseClick(window->ApplyButton(), window->ApplyButton()->rect().center());
            memos.push_back(window->Memo()->toPlainText().split(u'\n'));
        };
        choose("exponential");
        apply();
        choose("linear");
        window->DataRange()->setFocus(Qt::MouseFocusReason);
        KeyClick(window->DataRange(), Qt::Key_End);  // "3"
        ASSERT_EQ(window->DataRange()->currentText(), "3");
        apply();
        window->close();
    };
    QAction* action = form->ToolAction("CurrentInterrupt");
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    ASSERT_EQ(memos.size(), 2u);
    for (const QStringList& memo : memos) {
        SCOPED_TRACE(memo.join(u'|').toStdString());
        ASSERT_EQ(memo.size(), 4);
        const auto value = [&](int line, const char* label, const char* unit) {
            return ReadoutValue(memo[line], label, unit);
        };
        EXPECT_NEAR(value(0, "iR = ", "V") / (current * static_cast<double>(kRs)), 1.0, 0.02);
        EXPECT_NEAR(value(1, "i[0] = ", "A") / current, 1.0, 0.01);
        EXPECT_NEAR(value(2, "R = ", "Ohm") / static_cast<double>(kRs), 1.0, 0.02);
    }
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// The current interrupt converts its samples on the range the instrument measured them on, also
// before an idle report has told the window of a new range. 1 kohm in series with 100 uF,
// switched on at 0.5 V right after the connect and interrupted 100 ms later, still charges with
// E / R exp(-t / RC) and drops by all of it across the resistor; the Randles cell settled on the
// 1 mA range and switched to 10 mA carries E / (Rs + Rct), of which Rs takes the ohmic drop.
TEST_F(FirstUseTest, CurrentInterruptConvertsOnTheRangeJustSet) {
    struct Case {
        const char* name;
        simulator::CellModel cell;
        std::uint8_t firstRange;
        int settleTicks;         // polls on the first range, each with its idle reports
        std::uint8_t thenRange;  // clicked on the direct page just before the interrupt
        std::uint32_t waitMs;    // from the cell switched on to the interrupt
        double ohms;             // R expected
        double rcSeconds;        // the charging time constant; 0 for a cell at rest
    };
    const Case cases[] = {
        {"rc at once after the connect", simulator::CellModel::SeriesRc(1000, 100e-6), kRange1mA, 0,
         kRange1mA, 100, 1000, 1000 * 100e-6},
        {"Randles switched from 1 mA to 10 mA", simulator::CellModel::Randles(kRs, kRct, kCdl),
         kRange1mA, 3, kRange1mA - 1, 0, static_cast<double>(kRs), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->SetCell(c.cell);
        Make();
        ClickConnect();
        ASSERT_EQ(Channel().State(), ChannelState::Idle);
        ASSERT_NO_FATAL_FAILURE(SwitchCellOn(c.firstRange, "0.5"));
        for (int tick = 0; tick < c.settleTicks; ++tick) Tick();
        if (c.thenRange != c.firstRange) {
            QRadioButton* range = RangeButton(c.thenRange);
            ASSERT_NE(range, nullptr);
            grid_test::MouseClick(range, QPoint(range->height() / 2, range->height() / 2));
            ASSERT_EQ(answers->Settings().currentRange, c.thenRange);
        }
        clock.Advance(c.waitMs);
        const Tdevice_conf& conf = Channel().DeviceConf();
        const double applied = static_cast<double>(conf.DacToPotential(conf.PotentialToDac(0.5L)));
        // The current when the window interrupts it: the rc cell charges on during the
        // exchanges before the interrupt, which take a few milliseconds of the clock.
        const auto charging = [&](double ms) {
            return applied / c.ohms * std::exp(-ms / 1e3 / c.rcSeconds);
        };
        const double highest =
            c.rcSeconds > 0 ? charging(c.waitMs) : applied / static_cast<double>(kRs + kRct);
        const double lowest = c.rcSeconds > 0 ? charging(c.waitMs + 10.0) : highest;
        // The exponential is the decay of both cells (the rc cell's a flat one).
        const QStringList memo = ApplyCurrentInterrupt("exponential");
        SCOPED_TRACE(memo.join(u'|').toStdString());
        ASSERT_EQ(memo.size(), 4);
        // 1 % for the converter's counts and the memo's four digits.
        const double current = ReadoutValue(memo[1], "i[0] = ", "A");
        EXPECT_GE(current, lowest * 0.99);
        EXPECT_LE(current, highest * 1.01);
        EXPECT_NEAR(ReadoutValue(memo[2], "R = ", "Ohm") / c.ohms, 1.0, 0.02);
        EXPECT_THAT(messages.Messages(), testing::IsEmpty());
        form.reset();
        ProgramChannels().Reset();
    }
}

// The corrosion rate monitor measures the open-circuit potential before each sweep and sweeps
// relative to it, and its grid says so in the unit of "E start" and "E end". Typed as
// potentials against the reference (-0.47 to -0.43 V about Ecorr -0.45 V), they take the
// simulated corrosion cell 0.9 V below its rest, far past the 1 mA range: every point sits at
// the current limit. The rate points of those sweeps are named overloaded in the status bar
// and in the end condition of the data file's report instead of passing as no corrosion.
TEST_F(FirstUseTest, CorrosionMonitorTellsRelativeLimitsAndOverloadedRatePoints) {
    model->SetCell(simulator::ProgramCellNamed("corrosion"));
    Make();
    ClickConnect();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    Tmulticolparametergrid& grid = *form->MethodGrid();
    const auto units = [&] {
        return std::pair(grid_test::CellText(grid, 2, RowOf(grid, "E start")),
                         grid_test::CellText(grid, 2, RowOf(grid, "E end")));
    };
    // The unit column shows the prefix (none: a blank) before the unit.
    ChooseTechnique("Corrosion", "Polarization Resistance");
    EXPECT_EQ(units(), std::pair(std::string(" V"), std::string(" V")));
    ChooseTechnique("Corrosion", "Corrosion Rate Monitor");
    EXPECT_EQ(units(), std::pair(std::string(" V vs Eoc"), std::string(" V vs Eoc")));
    TypeIntoGrid("Duration", "2");  // min
    TypeIntoGrid("Repeat interval", "10");
    TypeIntoGrid("E start", "-0.47");
    TypeIntoGrid("E end", "-0.43");
    ASSERT_EQ(Param("Current Range").Working.Index, kRange1mA);

    RunMethod();
    const TD_result& result = Channel().ResultList().GetCurrentResult();
    ASSERT_GE(result.Count(), 2);
    const std::string end = "normal; rate points 1-" + std::to_string(result.Count()) +
                            " overloaded ( Iovl ): their Rp and rate are not valid";
    EXPECT_EQ(form->StatusPanel(5)->text().toStdString(), end);
    ASSERT_GE(form->HistoryList().Count(), 1);
    const std::string file = platform::ReadFileBytes(form->HistoryList().Record(1).Path);
    EXPECT_NE(file.find("endcondition: " + end), std::string::npos);

    // Another technique's limits are plain potentials again.
    ChooseTechnique("Corrosion", "Polarization Resistance");
    EXPECT_EQ(units(), std::pair(std::string(" V"), std::string(" V")));
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// A current beyond the instrument's overload threshold (3.072 full scales) lights "Iovl " on
// the direct page and marks the channel's row, from the idle reports while the cell is held
// and from every point of a run; a run clipped by the converter (5 mA on the 1 mA range)
// keeps it lit while it runs, and its stored points stop where the converter clips.
TEST_F(FirstUseTest, OverloadedCurrentLightsIovlInTheDirectPageAndTheChannelRow) {
    model->SetCell(simulator::CellModel::Resistor(40));
    Make();
    ClickConnect();
    ASSERT_EQ(Channel().State(), ChannelState::Idle);
    QLabel* iovl = Direct().OverloadLabel(1);
    ASSERT_EQ(iovl->text(), "Iovl ");
    const auto rowMarks = [&] { return ChannelStatusLine(Channel())[2]; };

    // 0.02 V: 0.5 mA; 0.144 V: 3.6 mA.
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.02"));
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_FALSE(ShownLit(*iovl));
    EXPECT_EQ(rowMarks(), "CR=1mA");
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.144"));
    for (int tick = 0; tick < 3; ++tick) Tick();
    EXPECT_TRUE(ShownLit(*iovl));
    EXPECT_EQ(rowMarks(), "CR=1mA Iovl");
    EXPECT_NEAR(ReadoutValue(Direct().CurrentLabel()->text(), "I = ", "A"), 3.6e-3, 0.01e-3);

    // Back in range before the run; the run's points light it again.
    ASSERT_NO_FATAL_FAILURE(SwitchCellOn(kRange1mA, "0.02"));
    for (int tick = 0; tick < 3; ++tick) Tick();
    ASSERT_FALSE(ShownLit(*iovl));
    run_model_test::Chronoamperometry(Channel().GetMethodParameters());  // 0.2 V, 1 mA range
    ButtonOf(form->StartAction()).click();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    for (int tick = 0; tick < 3; ++tick) Tick();
    ASSERT_EQ(Channel().State(), ChannelState::Measuring);
    EXPECT_TRUE(ShownLit(*iovl));
    EXPECT_EQ(rowMarks(), "CR=1mA Iovl");
    PollUntilIdle();
    const TZtLine& transient = *Curves().GetItem(Curves().Count());
    ASSERT_GT(transient.Count(), 0);
    const double clipped = static_cast<double>(transient.Get(2, 1));
    EXPECT_TRUE(clipped > 4.0e-3 && clipped < 4.2e-3) << clipped;
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

// Leaving the method page while a value cell's editor is open (Escape leaves it open) takes
// the value and fills the grid again while the tab page hides: the grid kept its updates off
// from then on, and the method page showed the pixels of the page shown before in its place.
TEST_F(FirstUseTest, TheMethodGridIsDrawnAfterThePageWasLeftWithAnOpenEditor) {
    Make();
    form->resize(1200, 700);
    ChooseTechnique("LinearSweep", "Standard");
    Tmulticolparametergrid& grid = *form->MethodGrid();
    ClickCell(grid, 1, RowOf(grid, "E end"));
    ASSERT_EQ(grid.ActiveEditor(), grid.NumberEditor());
    KeyClick(grid.NumberEditor(), Qt::Key_Escape);
    QTabBar* tabs = form->PageControl1()->tabBar();
    const auto clickTab = [&](QWidget* page) {
        const int index = form->PageControl1()->indexOf(page);
        grid_test::MouseClick(tabs, tabs->tabRect(index).center());
        QApplication::processEvents();
        ASSERT_EQ(form->PageControl1()->currentWidget(), page);
    };
    ASSERT_NO_FATAL_FAILURE(clickTab(form->ResultSheet()));
    EXPECT_EQ(grid.ActiveEditor(), nullptr);

    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    grid.viewport()->installEventFilter(&counter);
    ASSERT_NO_FATAL_FAILURE(clickTab(form->MethodSheet()));
    EXPECT_TRUE(grid.updatesEnabled());
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(grid.item(RowOf(grid, "E end") - 1, 1)->text().toStdString(),
              Param("E end").GetDisplayText());
    grid.viewport()->removeEventFilter(&counter);
    EXPECT_THAT(messages.Messages(), testing::IsEmpty());
}

}  // namespace
