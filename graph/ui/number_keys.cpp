#include "graph/ui/number_keys.h"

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

namespace {

class CommaAsPointFilter final : public QObject {
public:
    explicit CommaAsPointFilter(QLineEdit& field) : QObject(&field), field_(field) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == &field_ && event->type() == QEvent::KeyPress &&
               TypeCommaAsPoint(field_, static_cast<QKeyEvent&>(*event));
    }

private:
    QLineEdit& field_;
};

}  // namespace

void TypeCommasAsPoints(QLineEdit& field) {
    field.installEventFilter(new CommaAsPointFilter(field));
}
