#include "parameters/ui/tkedit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <exception>

#include "graph/ui/number_keys.h"

namespace {

constexpr int kDefaultWidth = 60;  // pixels at 96 dpi

}  // namespace

TKedit::TKedit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Setvalue(0);
    resize(sizeHint());
}

QSize TKedit::sizeHint() const {
    return {kDefaultWidth * logicalDpiX() / 96, QLineEdit::sizeHint().height()};
}

bool TKedit::Validate() {
    if (CheckText(text().toStdString())) return true;
    if (RequestRangeMessage()) PostRangeMessage();
    return false;
}

long double TKedit::TypedValue() {
    const std::string shown = text().toStdString();
    if (shown != FormatValue(value())) CheckText(shown);
    return value();
}

bool TKedit::TypedTextPasses() {
    return text().toStdString() == FormatValue(value()) || Validate();
}

void TKedit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A context menu or a switch to another window leaves the focus in this field when the
    // user comes back; only a move to another control ends the entry.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    TakeText();
}

void TKedit::keyPressEvent(QKeyEvent* event) {
    if (TypeCommaAsPoint(*this, *event)) return;
    // Untouched text is not read back (see TypedValue).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && text().toStdString() != FormatValue(value())) TakeText();
    QLineEdit::keyPressEvent(event);
}

void TKedit::ShowText(const std::string& text) { setText(QString::fromStdString(text)); }

void TKedit::TakeText() {
    try {
        if (FocusLeft(text().toStdString())) PostRangeMessage();
    } catch (const std::exception& e) {
        // Thrown by the owner's onvalidateEvent; no exception may leave an event handler,
        // and no box may open while the focus is still changing.
        const QString text = QString::fromStdString(e.what());
        QMetaObject::invokeMethod(
            this, [this, text] { QMessageBox::critical(this, QStringLiteral("Error"), text); },
            Qt::QueuedConnection);
    }
}

void TKedit::PostRangeMessage() {
    // Dropped by Qt when the field is deleted before the queue gets to it.
    QMetaObject::invokeMethod(this, &TKedit::ShowRangeMessage, Qt::QueuedConnection);
}

void TKedit::ShowRangeMessage() {
    setFocus(Qt::OtherFocusReason);
    setSelection(0, 20);
    raise();
    QMessageBox::critical(this, QStringLiteral("Error"), QString::fromStdString(Message()));
    RangeMessageShown();
}
