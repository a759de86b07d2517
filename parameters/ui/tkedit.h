#pragma once

#include <QLineEdit>
#include <string>

#include "parameters/numeric_edit_value.h"

class QFocusEvent;
class QKeyEvent;

// The right-aligned number field of the dialogs: a line edit over a NumericEditValue. When
// the focus leaves it with text that is not a number within the limits, the focus change
// goes on, and the field then takes the focus back and shows the range message in an error
// box, once per failed entry. Return checks typed text the same way and then goes on to the
// window. A typed comma is the decimal point and shows as ".". The owner (a dialog, through Qt's
// parent) sets the limits, pattern and factor as public members and reads value(). GUI thread only.
class TKedit : public QLineEdit, public NumericEditValue {
    Q_OBJECT

public:
    explicit TKedit(QWidget* parent = nullptr);

    // 60 pixels wide at 96 dpi, one line high.
    QSize sizeHint() const override;

    // CheckText on the text shown; when it fails, the range message follows as after
    // leaving the field, whatever CheckOnExit says. For owners that must refuse to go on
    // with a bad entry, such as a dialog's apply button reached with the Enter key.
    bool Validate();

    // The value, with a typed text that the focus has not yet left taken over when it passes
    // the check (silently; a failing text keeps the value). Untouched text is not read back, so
    // a value set by Setvalue keeps the digits the pattern does not show. For owners that
    // store their fields however they close.
    long double TypedValue();

    // Validate for a typed text the focus has not yet left; true for untouched text, which is
    // not read back (see TypedValue). For owners whose handlers read the value at once.
    bool TypedTextPasses();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void ShowText(const std::string& text) override;

private:
    // CheckText on the text shown, the range message following when it fails.
    void TakeText();
    // Deferred until the focus change that asked for it has finished.
    void PostRangeMessage();
    void ShowRangeMessage();
};
