#include "app/ui/action_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <exception>

#include "platform/message_sink.h"

namespace {

// Events that carry the user's input: the rules must be current before they are delivered.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::Wheel:
            return true;
        default:
            return false;
    }
}

void Apply(QWidget* widget, void (QWidget::*setter)(bool), bool on) {
    if (widget != nullptr) (widget->*setter)(on);
}

}  // namespace

TActionForm::TActionForm(MeasurementControl& control, platform::IMessageSink& messages,
                         QObject* parent)
    : QObject(parent), control_(control), messages_(messages) {
    idle_.setSingleShot(true);
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &TActionForm::UpdateNow);

    MeasurementControl& c = control_;
    startMethod_ = AddAction("StartMethod", "Start", [&c] { c.StartMethodExecute(); });
    abortMethod_ = AddAction("AbortMethod", "Abort", [&c] { c.AbortMethodExecute(); });
    sendMethod_ = AddAction("SendMethod", "Send method", [&c] { c.SendMethodExecute(); });
    togpause_ =
        AddAction("Togpause", MeasurementControl::kPauseCaption, [&c] { c.TogpauseExecute(); });
    vertexNow_ = AddAction("VertexNOW", "ReverseScan", [&c] { c.VertexNOWExecute(); });
    skipStage_ = AddAction("skipstageAction", "Continue", [&c] { c.skipstageActionExecute(); });
    setE_ = AddAction("SetE", "Apply", [&c] { c.SetEExecute(); });

    QCoreApplication::instance()->installEventFilter(this);
    RequestUpdate();
}

TActionForm::~TActionForm() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

QAction* TActionForm::AddAction(const char* name, const char* caption,
                                std::function<void()> command) {
    auto* action = new QAction(QString::fromUtf8(caption), this);
    action->setObjectName(QString::fromUtf8(name));
    connect(action, &QAction::triggered, this, [this, command = std::move(command)] {
        try {
            command();
        } catch (const std::exception& e) {
            messages_.ShowMessage(platform::MessageKind::Error, e.what());
        }
        // The command's own effect shows at once; the idle update follows for the rest.
        UpdateNow();
    });
    return action;
}

void TActionForm::RequestUpdate() {
    requestedByWindow_ = true;
    if (!idle_.isActive()) idle_.start();
}

void TActionForm::RequestUpdateIfChanged() {
    if (InputsChanged()) RequestUpdate();
}

bool TActionForm::InputsChanged() {
    try {
        return control_.RuleInputs() != applied_;
    } catch (const std::exception&) {
        return false;
    }
}

void TActionForm::UpdateNow() {
    idle_.stop();
    requestedByWindow_ = false;
    ++rulePasses_;
    ActionRuleOutputs rules;
    try {
        applied_ = control_.RuleInputs();
        rules = control_.UpdateActions();
    } catch (const std::exception& e) {
        messages_.ShowMessage(platform::MessageKind::Error, e.what());
        return;
    }
    startMethod_->setEnabled(rules.startEnabled);
    abortMethod_->setEnabled(rules.abortEnabled);
    sendMethod_->setEnabled(rules.sendMethodEnabled);
    togpause_->setEnabled(rules.pauseEnabled);
    togpause_->setText(QString::fromStdString(control_.PauseCaption()));
    vertexNow_->setEnabled(rules.reverseScanEnabled);
    skipStage_->setEnabled(rules.skipStageEnabled);
    setE_->setEnabled(rules.setValueEnabled);
    Apply(skipButton_, &QWidget::setVisible, rules.skipButtonVisible);
    Apply(directControlSheet_, &QWidget::setEnabled, rules.directControlSheetEnabled);
    Apply(batchButton_, &QWidget::setEnabled, rules.batchButtonEnabled);
    Apply(defineScanPanel_, &QWidget::setVisible, rules.defineScanPanelVisible);
    if (OnRulesApplied) OnRulesApplied(rules);
}

bool TActionForm::eventFilter(QObject*, QEvent* event) {
    // Only the user's input may change what the rules read; the rest (timers, paints, the
    // update's own changes) must not arm a pass, or the program would never rest.
    if (!IsUserInput(event->type())) return false;
    if (requestedByWindow_ || InputsChanged()) UpdateNow();
    // What this input changes is evaluated once the queue has drained. One input reaches the
    // filter several times (window, widget, parents): a pass of its own is due only once.
    if (!idle_.isActive()) idle_.start();
    return false;
}
