#pragma once

#include <QDialog>

class QPushButton;
class TKedit;
class TZtLine;
namespace platform {
class IMessageSink;
}  // namespace platform

// "Correct for ohmic drop": "Apply" subtracts the drop over the typed resistance from the
// potentials of a result (E := E - I R) and closes; closing otherwise changes nothing. The
// result is not owned and must outlive the dialog. Opened modally by "Subtract ohmic drop".
// GUI thread only.
class TIRcorrForm : public QDialog {
    Q_OBJECT

public:
    explicit TIRcorrForm(QWidget* parent = nullptr);

    void SetData(TZtLine& line);
    // "Apply": a resistance that is not a number within its limits shows the field's message,
    // and a correction that would not be finite its error; the result stays as it was and the
    // dialog open then.
    void Button1Click();

    platform::IMessageSink* Messages = nullptr;  // not owned; none: message boxes

    TKedit* Resistance() const { return Kedit1_; }
    QPushButton* ApplyButton() const { return Button1_; }

private:
    TZtLine* line_ = nullptr;  // the result, not owned
    TKedit* Kedit1_;
    QPushButton* Button1_;
};
