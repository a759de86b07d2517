/*
 * Joins the batch editor and runner to the main window. The manager is built on the batch sheet
 * from a set of callbacks, and a run reaches the instrument through an adapter that looks up
 * channel 0 afresh whenever it needs it. Starting a line goes back through the window's
 * measurement commands, after a check of the action rules. A checkable toolbar button swaps the
 * method and batch tabs, and one event filter passes its enabled state on to the two menu
 * commands. A second filter turns a click on an indicator label into an abort.
 */
#include "app/ui/batch_page.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/batch_run.h"
#include "app/measurement_control.h"
#include "app/method_page.h"
#include "app/result_view_setup.h"
#include "app/ui/action_form.h"
#include "app/ui/batch_manager.h"
#include "channel/tchannels.h"
#include "channel/torvane0.h"
#include "data/datahandoptions.h"
#include "data/kxresultlist.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoptionfile.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tmethodconfigurator.h"
#include "parameters/g_database.h"

namespace {

// Every call reaches the channel that is active at that moment.
class WindowBatchChannel : public IBatchChannel {
public:
    // The window context and the measurement commands are copied, so parts itself may go once
    // construction is done. The objects they refer to, and the method page, must live as long as
    // the adapter.
    explicit WindowBatchChannel(const BatchPageParts& parts)
        : window_(parts.window), method_(parts.method.page), measurement_(parts.measurement) {}

    ::ChannelState ChannelState() override { return Channel().State(); }
    bool PortOpen() override { return Channel().Despatcher().IsPortOpen(); }
    Tmethodparameters& ActiveMethod() override { return Channel().GetMethodParameters(); }
    void ShowDefinedMethod() override { method_.MethodLoaded(); }
    void ClearResults() override {
        // Two stores are emptied together, the channel's result list and the window's peak
        // container; clearing just one would leave earlier results in the other.
        Channel().ResultList().Clear();
        window_.containers.peakdata.Clear();
    }
    void PressStart() override {
        // The rules of the channel's state at the press, not the button's last idle update.
        ActionRuleInputs inputs;
        inputs.state = Channel().State();
        inputs.accessLevel = ProgramParameterFramework().AccessLevel;
        inputs.allIdle = window_.channels.AllIdle();
        // A start the rules refuse is skipped without a sign to the caller, which can tell only
        // from the channel's state. The actions are refreshed in both cases.
        if (EvaluateActionRules(inputs).startEnabled) measurement_.control.StartMethodExecute();
        measurement_.updateActions();
    }
    bool MeaOption() override { return Channel().Record().GetMEA(); }
    void SetMuxChannelAcknowledged(std::int32_t channel) override {
        (void)Channel().DirectControl().SetMuxChannel(channel);
    }
    void SetMuxChannel(std::uint16_t channel) override {
        Channel().InstrumentControl().SetMuxChannel(channel);
    }
    void SetAnalogOutput1(long double volts) override {
        Channel().InstrumentControl().SetAnalogOutput1(volts);
    }
    void SetAnalogOutput2(long double volts) override {
        Channel().InstrumentControl().SetAnalogOutput2(volts);
    }
    void SetDigitalOutput(std::uint8_t line, bool on) override {
        Channel().InstrumentControl().SetDigitalOutput(line, on);
    }
    std::uint8_t ReadDigitalIn1() override { return Channel().DirectControl().ReadDigitalIn1(); }
    void RaiseAbortLine() override { Channel().Despatcher().SetAbortLine(true); }

private:
    Ttorvane0& Channel() { return window_.channel(0); }

    WindowContext window_;
    MethodPage& method_;
    MeasurementCommands measurement_;
};

// Mirrors the batch-mode button's enabled state (set by the measurement rules) into actions.
class FollowEnabled : public QObject {
public:
    // As a child of the button the filter is deleted with it and needs no other owner. It mirrors
    // later changes only and does not copy the button's state at construction.
    FollowEnabled(QWidget& button, std::initializer_list<QAction*> actions)
        : QObject(&button), actions_(actions) {
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Qt sends this event after the change, so isEnabled already gives the new state.
        if (event->type() == QEvent::EnabledChange)
            for (QAction* action : actions_)
                action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        return false;
    }

private:
    std::vector<QAction*> actions_;
};

// A click on the booster bar's lit "An1" indicator aborts the batch, as "Abort batch" does; a
// dark indicator, like any disabled control, takes no click. Owned by the batch page, whose
// end takes the filter off the label.
class ClickAbortsBatch : public QObject {
public:
    ClickAbortsBatch(QWidget& label, TBatchmanager& page) : page_(page) {
        label.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // An event filter sees mouse events before QWidget drops them for a disabled widget, so
        // the enabled state has to be tested here; without the test a dark indicator would abort
        // too.
        if (mouse->button() == Qt::LeftButton && static_cast<QWidget*>(watched)->isEnabled())
            page_.AbortBatch();
        return false;
    }

private:
    TBatchmanager& page_;
};

void ShowAccessLevel(const MethodPageViews& method, std::int32_t level) {
    AccessLevelBox& box = method.page.AccessBox();
    if (level == kLevelService) box.EnsureService();
    box.Select(level);
    QComboBox* combo = method.accessBox;
    // Keeps the combo silent until the function returns. Otherwise showing a level could run the
    // handlers of its change signals as if the user had picked it.
    const QSignalBlocker quiet(combo);
    // With two entries in the combo and three in the box, 2 < 3 adds the missing one; on the next
    // call 3 < 3 fails, so it is not added twice.
    if (combo->count() < static_cast<int>(box.Items().size())) combo->addItem("Service");
    combo->setCurrentIndex(level);
}

QToolButton* AddBatchModeButton(const BatchPageParts& parts) {
    auto* bar = parts.window.window.findChild<QToolBar*>("ConnectToolBar");
    auto* button = new QToolButton(bar);
    button->setObjectName("BatchprocessButton");
    button->setText("BatchMode");
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    QTabWidget* pages = &parts.pages;
    QWidget* methodSheet = parts.method.sheet;
    QWidget* batchSheet = &parts.sheet;
    // The toggled signal also fires for setChecked from code, which the load command relies on.
    // The current page is set last, because hiding the shown tab makes Qt move to another one by
    // itself.
    QObject::connect(button, &QToolButton::toggled, &parts.window.window,
                     [pages, methodSheet, batchSheet](bool down) {
                         pages->setTabVisible(pages->indexOf(methodSheet), !down);
                         pages->setTabVisible(pages->indexOf(batchSheet), down);
                         pages->setCurrentWidget(down ? batchSheet : methodSheet);
                     });
    return button;
}

}  // namespace

BatchPage::BatchPage(const BatchPageParts& parts) {
    QToolButton* modeButton = AddBatchModeButton(parts);
    const WindowContext& window = parts.window;
    // Copied, because the callbacks below stay in the manager after this constructor has returned
    // and parts may be gone.
    const auto channel = window.channel;
    const auto actions = parts.measurement.actions;
    // Filled by position, so the order must match the struct's fields. The group and level
    // callbacks would compile even if swapped, since their integer arguments convert to each
    // other.
    BatchManagerServices services{
        std::make_unique<WindowBatchChannel>(parts),
        window.clock,
        window.messages,
        window.programFolder,
        [] { return ProgramDataHandlingOptions().ProjectFolder(); },
        window.showModal,
        [channel](Tmethodparameters& method) { channel(0).Configurator().InstallHandlers(method); },
        [channel](std::uint8_t group) { channel(0).Configurator().MethodGroupChanged(group); },
        [method = parts.method](std::int32_t level) { ShowAccessLevel(method, level); },
        [channel](std::int32_t level, Tmethodparameters& method) {
            channel(0).Configurator().SetAccessLevel(level, method);
        },
        [actions, modeButton](bool enabled) {
            // The idle-time rules enable the button whenever the channel is idle, as it is
            // between a run's lines; a run keeps it disabled until it ends.
            if (actions() != nullptr) actions()->SetBatchButton(enabled ? modeButton : nullptr);
            // The change reaches the load and save actions through FollowEnabled, so a run that
            // passes false greys both menu commands as well, and passing true brings them back.
            modeButton->setEnabled(enabled);
        },
    };
    manager_ = std::make_unique<TBatchmanager>(parts.sheet, std::move(services));
    TBatchmanager* page = manager_.get();

    if (actions() != nullptr) actions()->SetBatchButton(modeButton);
    QAction* exit = &parts.exitAction;
    QMenu* fileMenu = nullptr;
    // The menu is recognised by the exit action it holds, so its title does not matter. If several
    // menus hold that action, the last one is taken.
    for (QAction* action : window.window.menuBar()->actions())
        if (action->menu() != nullptr && action->menu()->actions().contains(exit))
            fileMenu = action->menu();
    auto* load = new QAction("Load Batchfile", &window.window);
    load->setObjectName("LoadBatch");
    auto* save = new QAction("Save Batchfile", &window.window);
    save->setObjectName("Savebatch");
    if (fileMenu != nullptr) {
        // Both inserts go directly before the exit action, which gives the order load, save,
        // separator, exit.
        fileMenu->insertActions(exit, {load, save});
        fileMenu->insertSeparator(exit);
    }
    QObject::connect(load, &QAction::triggered, &window.window, [modeButton, page] {
        // Checking the button first brings up the batch page before the dialog opens; if it is
        // already checked, no signal fires and the pages stay as they are.
        modeButton->setChecked(true);
        page->LoadBatchDialog();
    });
    QObject::connect(save, &QAction::triggered, &window.window,
                     [page] { page->SaveBatchDialog(); });
    new FollowEnabled(*modeButton, {load, save});
    if (auto* an1 = window.window.findChild<QLabel*>("LabelAn1ovl"))
        abortClick_ = std::make_unique<ClickAbortsBatch>(*an1, *page);
}

// Defined here because unique_ptr needs the complete TBatchmanager, which the header only
// declares. Members go in reverse order, so the click filter is gone before the manager it refers
// to.
BatchPage::~BatchPage() = default;
