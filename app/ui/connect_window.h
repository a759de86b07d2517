#pragma once

#include <QWidget>
#include <string_view>

#include "app/connect_control.h"

class QLabel;

// The small window "Connect device" shown while a connection starts: one panel whose text
// names the step. Non-modal and above the other windows; the step text is painted at once,
// since the procedure waits on the GUI thread. Destroying it hides it. GUI thread only.
class TconnectForm : public QWidget, public IConnectProgress {
    Q_OBJECT

public:
    explicit TconnectForm(QWidget* parent = nullptr);

    void SetStepText(std::string_view text) override;
    QLabel* Panel() const { return panel_; }

private:
    QLabel* panel_;
};
