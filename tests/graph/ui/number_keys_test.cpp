#include "graph/ui/number_keys.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A window with a whole-number box (0 to 100, holding 7) and a decimal field, both under the
// typed-comma rules, as the program's dialogs set them up.
class NumberKeys : public testing::Test {
protected:
    NumberKeys() {
        auto* layout = new QVBoxLayout(&window);
        box->setRange(0, 100);
        box->setValue(7);
        box->setAccessibleName("Cycles");
        layout->addWidget(box);
        layout->addWidget(field);
        TypeCommasAsPoints(*box);
        TypeCommasAsPoints(*field);
        window.show();
    }

    QWidget window;
    QSpinBox* box = new QSpinBox(&window);
    QLineEdit* field = new QLineEdit(&window);
};

// Alt and Meta do not stop a line edit from typing the comma, so the rules must not let it
// pass as a shortcut: the box would drop it and read "0,5" as 5.
TEST_F(NumberKeys, ACommaTypedWithAModifierThatStillTypesIsTakenAsACommaToo) {
    struct Case {
        const char* what;
        Qt::KeyboardModifiers held;
    };
    for (const Case& c : {Case{"plain", Qt::NoModifier}, Case{"Alt", Qt::AltModifier},
                          Case{"Meta", Qt::MetaModifier},
                          Case{"AltGr as Ctrl+Alt", Qt::ControlModifier | Qt::AltModifier}}) {
        SCOPED_TRACE(c.what);
        box->setValue(7);
        box->setFocus();
        box->selectAll();
        QToolTip::hideText();
        QTest::keyClick(box, Qt::Key_0);
        QTest::keyClick(box, Qt::Key_Comma, c.held);
        QTest::keyClick(box, Qt::Key_5);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->value(), 7);
        EXPECT_EQ(box->text(), "7");
        EXPECT_EQ(QToolTip::text(), "Cycles takes whole numbers: type 0 to 100");

        field->clear();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_0);
        QTest::keyClick(field, Qt::Key_Comma, c.held);
        QTest::keyClick(field, Qt::Key_5);
        EXPECT_EQ(field->text(), "0.5");
    }
}

// Ctrl and Ctrl+Shift make a shortcut: nothing is typed, and the rules leave the key alone.
TEST_F(NumberKeys, ACommaWithCtrlTypesNothing) {
    for (const Qt::KeyboardModifiers held :
         {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        box->setValue(7);
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_1);
        QTest::keyClick(box, Qt::Key_Comma, held);
        QTest::keyClick(box, Qt::Key_5);
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->value(), 15);

        field->clear();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_1);
        QTest::keyClick(field, Qt::Key_Comma, held);
        QTest::keyClick(field, Qt::Key_5);
        EXPECT_EQ(field->text(), "15");
    }
}

}  // namespace
