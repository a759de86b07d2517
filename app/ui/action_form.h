#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/measurement_control.h"

class QAction;
class QEvent;
class QWidget;

namespace platform {
class IMessageSink;
}

// The main window's switchboard for a measurement: the seven actions "Start", "Abort",
// "Send method", "Pause"/"Resume", "ReverseScan", "Continue" and "Apply", which the window's
// buttons and menus show, each running its command of the MeasurementControl.
//
// The enable rules run in one coalesced update, only when something they read may have
// changed: after the user's input (a click, a key, the wheel), after a command, when the
// window asks (a channel switched, a run ended) and on the poll's tick when what the rules
// read of the channels moved. A program at rest runs no pass. Before the user's input is
// delivered the rules are brought in step when what they read changed, so a click never
// reaches an action the rules would have disabled. The update enables the actions, sets the
// pause caption, shows or enables the widgets the window registered and then gives the
// rules to OnRulesApplied for what the window keeps itself (the calibration tab).
//
// An error a command raises goes to the message sink. The control and the sink outlive the
// form; registered widgets may die first. Never shown; GUI thread only.
class TActionForm : public QObject {
    Q_OBJECT

public:
    TActionForm(MeasurementControl& control, platform::IMessageSink& messages,
                QObject* parent = nullptr);
    ~TActionForm() override;

    QAction* StartMethod() const { return startMethod_; }
    QAction* AbortMethod() const { return abortMethod_; }
    QAction* SendMethod() const { return sendMethod_; }
    QAction* Togpause() const { return togpause_; }
    QAction* VertexNOW() const { return vertexNow_; }
    QAction* skipstageAction() const { return skipStage_; }
    QAction* SetE() const { return setE_; }

    // Widgets that follow the rules; null leaves one out.
    void SetSkipButton(QWidget* button) { skipButton_ = button; }
    void SetDirectControlSheet(QWidget* sheet) { directControlSheet_ = sheet; }
    void SetBatchButton(QWidget* button) { batchButton_ = button; }
    void SetDefineScanPanel(QWidget* panel) { defineScanPanel_ = panel; }
    // After every update, with the rules just applied; skipped when empty.
    std::function<void(const ActionRuleOutputs&)> OnRulesApplied;

    // Arms the coalesced update (the window calls it when a channel changed outside an event
    // of its own).
    void RequestUpdate();
    // Arms it only when what the rules read of the channels changed since the last pass: the
    // poll's tick calls it.
    void RequestUpdateIfChanged();
    // Runs the update now.
    void UpdateNow();
    bool UpdatePending() const { return idle_.isActive(); }
    // The rule passes run since the form was made.
    std::int64_t RulePasses() const { return rulePasses_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An action named name whose trigger runs command, reports what it raises and updates
    // the rules.
    QAction* AddAction(const char* name, const char* caption, std::function<void()> command);
    // What the rules read differs from what the last pass read; false when it cannot be read
    // (the pass reports that).
    bool InputsChanged();

    MeasurementControl& control_;
    platform::IMessageSink& messages_;
    QTimer idle_;
    std::optional<ActionRuleInputs> applied_;  // what the last pass read
    // The pending pass was asked for by the window, not armed by the user's input.
    bool requestedByWindow_ = false;
    std::int64_t rulePasses_ = 0;
    QAction* startMethod_ = nullptr;
    QAction* abortMethod_ = nullptr;
    QAction* sendMethod_ = nullptr;
    QAction* togpause_ = nullptr;
    QAction* vertexNow_ = nullptr;
    QAction* skipStage_ = nullptr;
    QAction* setE_ = nullptr;
    QPointer<QWidget> skipButton_;
    QPointer<QWidget> directControlSheet_;
    QPointer<QWidget> batchButton_;
    QPointer<QWidget> defineScanPanel_;
};
