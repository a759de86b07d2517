/*
 * Builds a batch manager for a form and ties it to the form's toolbar, menu and active channel.
 * The factory function adds the mode button, packs callbacks as the manager's services, creates
 * the manager on the batch sheet and then hooks up the menu commands and a click filter. Calls run
 * both ways: the manager reaches the channel, method page and access box through the adapter and
 * callbacks, while the menu and the indicator label call the manager. The adapter and the
 * callbacks that touch the form hold it by reference, so the form must outlive the manager.
 */
#include "app/ui/batch_window.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "app/batch_run.h"
#include "app/ui/action_form.h"
#include "app/ui/batch_manager.h"
#include "app/ui/gui_form.h"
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
    explicit WindowBatchChannel(TGUIForm& form) : form_(form) {}

    ::ChannelState ChannelState() override { return Channel().State(); }
    bool PortOpen() override { return Channel().Despatcher().IsPortOpen(); }
    Tmethodparameters& ActiveMethod() override { return Channel().GetMethodParameters(); }
    void ShowDefinedMethod() override { form_.Method().MethodLoaded(); }
    void ClearResults() override {
        Channel().ResultList().Clear();
        form_.Containers().peakdata.Clear();
    }
    void PressStart() override {
        // The rules of the channel's state at the press, not the button's last idle update.
        ActionRuleInputs inputs;
        inputs.state = Channel().State();
        inputs.accessLevel = ProgramParameterFramework().AccessLevel;
        inputs.allIdle = form_.Channels().AllIdle();
        // The check is made here because StartMethodExecute is called directly and not through a
        // button that could be disabled. When it fails, the line is simply not started.
        if (EvaluateActionRules(inputs).startEnabled) form_.Measurement().StartMethodExecute();
        form_.UpdateActions();
    }
    bool MeaOption() override { return Channel().Record().GetMEA(); }
    // Takes the direct control, where SetMuxChannel below takes the instrument control. The cast
    // drops the result, so the run learns nothing of the outcome from this call.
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
    // Nothing is kept between calls, so if the active channel is switched between two of them, the
    // second already goes to the new one.
    Ttorvane0& Channel() { return form_.GetChannel(0); }

    TGUIForm& form_;
};

// Mirrors the batch-mode button's enabled state (set by the measurement rules) into actions.
class FollowEnabled : public QObject {
public:
    FollowEnabled(QWidget& button, std::initializer_list<QAction*> actions)
        : QObject(&button), actions_(actions) {
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            for (QAction* action : actions_)
                action->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
        // False passes the event on, so the button still handles its own change.
        return false;
    }

private:
    std::vector<QAction*> actions_;
};

// A click on the booster bar's lit "An1" indicator aborts the batch, as "Abort batch" does; a
// dark indicator, like any disabled control, takes no click.
class ClickAbortsBatch : public QObject {
public:
    // The label owns the filter, which can therefore outlast the batch manager. For that reason it
    // keeps the form and asks it for the manager at each click.
    ClickAbortsBatch(QWidget& label, TGUIForm& form) : QObject(&label), form_(form) {
        label.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The form may have no manager at this moment; the click then does nothing.
        TBatchmanager* page = form_.BatchManager();
        if (page != nullptr && mouse->button() == Qt::LeftButton &&
            static_cast<QWidget*>(watched)->isEnabled())
            page->AbortBatch();
        return false;
    }

private:
    TGUIForm& form_;  // the label's window; its batch page goes before its widgets
};

void ShowAccessLevel(TGUIForm& form, std::int32_t level) {
    AccessLevelBox& box = form.Method().AccessBox();
    // The box must have its service entry before Select is given that level. The combo is extended
    // below for the same reason, as the level is used directly as its index: level 2 needs a third
    // entry.
    if (level == kLevelService) box.EnsureService();
    box.Select(level);
    QComboBox* combo = form.AccessComboBox();
    const QSignalBlocker quiet(combo);
    if (combo->count() < static_cast<int>(box.Items().size())) combo->addItem("Service");
    combo->setCurrentIndex(level);
}

QToolButton* AddBatchModeButton(TGUIForm& form, QWidget& batchSheet) {
    // The form must already have a toolbar of this object name, since the button goes onto it
    // straight away.
    auto* bar = form.findChild<QToolBar*>("ConnectToolBar");
    auto* button = new QToolButton(bar);
    button->setObjectName("BatchprocessButton");
    button->setText("BatchMode");
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(button);
    QTabWidget* pages = form.PageControl1();
    // The method sheet is asked of the form at each toggle, and tab positions are looked up by
    // widget, so moving a tab does not break the swap. The batch sheet is held by reference and
    // must live as long as the button can be toggled.
    QObject::connect(button, &QToolButton::toggled, &form, [pages, &form, &batchSheet](bool down) {
        pages->setTabVisible(pages->indexOf(form.MethodSheet()), !down);
        pages->setTabVisible(pages->indexOf(&batchSheet), down);
        pages->setCurrentWidget(down ? &batchSheet : form.MethodSheet());
    });
    return button;
}

}  // namespace

std::unique_ptr<TBatchmanager> CreateBatchManager(TGUIForm& form, QWidget& batchSheet,
                                                  BatchWindowParts parts) {
    QToolButton* modeButton = AddBatchModeButton(form, batchSheet);
    // The values are matched to the struct's fields by position, so a field added or moved there
    // needs the same change here. The project folder is read at each call, so a dialog opens in
    // the project current at that time.
    BatchManagerServices services{
        std::make_unique<WindowBatchChannel>(form),
        parts.clock,
        parts.messages,
        parts.programFolder,
        [] { return ProgramDataHandlingOptions().ProjectFolder(); },
        std::move(parts.runModal),
        [&form](Tmethodparameters& method) {
            form.GetChannel(0).Configurator().InstallHandlers(method);
        },
        [&form](std::uint8_t group) {
            form.GetChannel(0).Configurator().MethodGroupChanged(group);
        },
        [&form](std::int32_t level) { ShowAccessLevel(form, level); },
        [&form](std::int32_t level, Tmethodparameters& method) {
            form.GetChannel(0).Configurator().SetAccessLevel(level, method);
        },
        [&form, modeButton](bool enabled) {
            // The idle-time rules enable the button whenever the channel is idle, as it is
            // between a run's lines; a run keeps it disabled until it ends.
            if (form.Actions() != nullptr)
                form.Actions()->SetBatchButton(enabled ? modeButton : nullptr);
            // For a run, false first takes the button away from the idle rules and then disables
            // it; at the end, true hands it back and enables it.
            modeButton->setEnabled(enabled);
        },
    };
    auto manager = std::make_unique<TBatchmanager>(batchSheet, std::move(services));
    // The menu handlers keep this plain pointer. Returning the unique_ptr moves ownership but not
    // the object, so the pointer holds until the owner destroys the manager.
    TBatchmanager* page = manager.get();

    // Hands the button to the idle rules for the time before the first run; after that the
    // callback above takes it away and gives it back.
    if (form.Actions() != nullptr) form.Actions()->SetBatchButton(modeButton);
    QMenu* fileMenu = nullptr;
    for (QAction* action : form.menuBar()->actions())
        if (action->menu() != nullptr && action->menu()->actions().contains(form.ExitAction()))
            fileMenu = action->menu();
    auto* load = new QAction("Load Batchfile", &form);
    load->setObjectName("LoadBatch");
    auto* save = new QAction("Save Batchfile", &form);
    save->setObjectName("Savebatch");
    // If no menu holds the exit action, the two commands still exist as children of the form but
    // are placed in no menu.
    if (fileMenu != nullptr) {
        fileMenu->insertActions(form.ExitAction(), {load, save});
        fileMenu->insertSeparator(form.ExitAction());
    }
    QObject::connect(load, &QAction::triggered, &form, [modeButton, page] {
        // Goes through the toggled handler, so the batch sheet is in front when the dialog opens.
        // Saving leaves the shown page alone.
        modeButton->setChecked(true);
        page->LoadBatchDialog();
    });
    QObject::connect(save, &QAction::triggered, &form, [page] { page->SaveBatchDialog(); });
    // Needs both actions to exist and takes no owner here, because the filter makes itself a child
    // of the button.
    new FollowEnabled(*modeButton, {load, save});
    if (auto* an1 = form.findChild<QLabel*>("LabelAn1ovl")) new ClickAbortsBatch(*an1, form);
    return manager;
}
