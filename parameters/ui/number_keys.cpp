#include "parameters/ui/number_keys.h"

#include <QKeyEvent>
#include <QLineEdit>

bool TypeCommaAsPoint(QLineEdit& field, QKeyEvent& event) {
    // With Ctrl, Alt or Meta the key is a shortcut, not a character.
    constexpr Qt::KeyboardModifiers kCommandModifiers =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.text() != QStringLiteral(",") || (event.modifiers() & kCommandModifiers) ||
        field.isReadOnly())
        return false;
    field.insert(QStringLiteral("."));
    event.accept();
    return true;
}
