/*
 * Decides what a typed decimal comma does in number fields, through event filters that see a key
 * press before the field does. For a line edit the comma is replaced by a point. For a spin box a
 * comma or point undoes the edit, and further characters are swallowed until the edit ends or a
 * non-printing key arrives.
 */
#include "graph/ui/number_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolTip>

namespace {

// The line edits type a key's text unless Ctrl or Ctrl+Shift alone is held: with Alt or Meta
// (and Ctrl+Alt, which is AltGr on some keyboards) the character still reaches the field, so the
// rules below must see it as typed too.
bool IsShortcut(const QKeyEvent& event) {
    // Keys on the numeric pad carry KeypadModifier as well; left in, it would keep Ctrl with such
    // a key from matching.
    const Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
    return held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier);
}

}  // namespace

bool TypeCommaAsPoint(QLineEdit& field, QKeyEvent& event) {
    // Compares the text the key produces, not its key code, so the keyboard layout does not
    // matter.
    if (event.text() != QStringLiteral(",") || IsShortcut(event) || field.isReadOnly())
        return false;
    // Like ordinary typing, insert replaces the selection and respects the field's validator.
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

namespace {

QString FieldName(const QSpinBox& box) {
    if (!box.accessibleName().isEmpty()) return box.accessibleName();
    // Looks for the label whose buddy is the box and strips its decoration: "&Width:" becomes
    // "Width".
    for (const QLabel* label : box.window()->findChildren<QLabel*>()) {
        if (label->buddy() != &box) continue;
        QString name = label->text().remove(QLatin1Char('&')).trimmed();
        if (name.endsWith(QLatin1Char(':'))) name.chop(1);
        if (!name.isEmpty()) return name;
    }
    return QStringLiteral("This field");
}

class WholeNumberFilter final : public QObject {
public:
    explicit WholeNumberFilter(QSpinBox& box) : QObject(&box), box_(box) {
        connect(&box_, &QAbstractSpinBox::editingFinished, this, [this] {
            editing_ = false;
            refused_ = false;
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &box_ || box_.isReadOnly()) return false;
        if (event->type() == QEvent::FocusIn) editing_ = refused_ = false;
        if (event->type() != QEvent::KeyPress) return false;
        const auto& key = static_cast<QKeyEvent&>(*event);
        if (IsShortcut(key)) return false;
        // The first key of an edit stores the value to return to. With 7 in the box, typing "0,5"
        // stores 7 at the "0", the comma restores 7, and the "5" is swallowed.
        if (!editing_) {
            editing_ = true;
            before_ = box_.value();
        }
        const QString text = key.text();
        // Backspace yields a control character and arrow keys yield no text, so both count as
        // editing and lift the refusal.
        const bool typesCharacter = !text.isEmpty() && text.at(0).isPrint();
        if (!typesCharacter) {
            refused_ = false;
            return false;
        }
        if (refused_) return true;
        if (text != QStringLiteral(",") && text != QStringLiteral(".")) return false;
        Refuse();
        return true;
    }

private:
    void Refuse() {
        refused_ = true;
        // Rewrites the text even when the value did not change.
        box_.setValue(before_);
        QToolTip::showText(box_.mapToGlobal(QPoint(0, box_.height())),
                           QStringLiteral("%1 takes whole numbers: type %2 to %3")
                               .arg(FieldName(box_))
                               .arg(box_.minimum())
                               .arg(box_.maximum()),
                           &box_);
    }

    QSpinBox& box_;
    int before_ = 0;
    bool editing_ = false;
    bool refused_ = false;
};

}  // namespace

void TypeCommasAsPoints(QSpinBox& box) { box.installEventFilter(new WholeNumberFilter(box)); }
