#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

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
// The enable rules run in one coalesced idle-time update: any event the application
// delivers arms a zero timer, so the rules are evaluated once the queue has drained, and a
// pending update runs at once before a mouse or key event is delivered, so a click never
// reaches an action the rules would have disabled. The update enables the actions, sets the
// pause caption, shows or enables the widgets the window registered and then gives the
// rules to OnRulesApplied for what the window keeps itself (the calibration tab).
//
// A command brings the rules in step as soon as it has run. An error a command raises goes
// to the message sink. The control and the sink outlive the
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

    // Arms the idle-time update (the window calls it when a channel changed outside an event
    // of its own, e.g. from the poll).
    void RequestUpdate();
    // Runs the update now.
    void UpdateNow();
    bool UpdatePending() const { return idle_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // An action named name whose trigger runs command, reports what it raises and updates
    // the rules.
    QAction* AddAction(const char* name, const char* caption, std::function<void()> command);

    MeasurementControl& control_;
    platform::IMessageSink& messages_;
    QTimer idle_;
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
