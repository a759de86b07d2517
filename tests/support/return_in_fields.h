#pragma once

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <string>
#include <vector>

namespace return_in_fields {

// A key pressed and released as the keyboard gives it; an event the widget ignores goes on to
// its parents, as in a running program.
inline void Key(QWidget* widget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Shows window and presses Return in each of its shown, enabled fields (line edits and spin
// boxes) in turn, focused as a user focuses them; an editable line edit first gets "0.5" typed
// over its text. Returns the fields pressed, by object name or else class name.
inline std::vector<std::string> PressReturnInEveryField(QWidget& window) {
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    std::vector<std::string> pressed;
    for (QWidget* field : window.findChildren<QWidget*>()) {
        auto* line = qobject_cast<QLineEdit*>(field);
        const bool spin = qobject_cast<QAbstractSpinBox*>(field) != nullptr;
        // A spin box's own edit is pressed through the spin box.
        if (line != nullptr && qobject_cast<QAbstractSpinBox*>(line->parentWidget()) != nullptr)
            continue;
        if ((line == nullptr && !spin) || !field->isVisibleTo(&window) || !field->isEnabled())
            continue;
        field->setFocus(Qt::TabFocusReason);
        if (line != nullptr && !line->isReadOnly()) {
            line->selectAll();
            for (const QChar c : QStringLiteral("0.5")) Key(line, c.unicode(), QString(c));
        }
        Key(field, Qt::Key_Return, QStringLiteral("\r"));
        QApplication::processEvents();
        pressed.push_back(field->objectName().isEmpty() ? field->metaObject()->className()
                                                        : field->objectName().toStdString());
    }
    return pressed;
}

}  // namespace return_in_fields
