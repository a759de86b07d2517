/*
 * Clears autoDefault and default on every push button the dialog has when called.
 */
#include "parameters/ui/dialog_buttons.h"

#include <QDialog>
#include <QPushButton>

void KeepEnterFromButtons(QDialog& dialog) {
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}
