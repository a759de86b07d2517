#pragma once

#include <QLineEdit>
#include <QSpinBox>

// The dialogs' count field with its up-down arrows: the number is only stepped, never typed.
class UpDownBox : public QSpinBox {
public:
    explicit UpDownBox(QWidget* parent = nullptr) : QSpinBox(parent) {
        lineEdit()->setReadOnly(true);
    }
};
