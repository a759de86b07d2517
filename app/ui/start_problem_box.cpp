/*
 * Shows a start error in a modal box and ends whichever modal window is up.
 */
#include "app/ui/start_problem_box.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

#include "app/connect_control.h"

void ShowStartProblem(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kProgramTitle),
                    QString::fromStdString(text), QMessageBox::Ok);
    box.setObjectName("StartProblemBox");
    box.exec();
}

// QMessageBox is a QDialog, so reject() ends the start problem's exec(); other modal widgets get
// close().
void CloseActiveModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else if (modal != nullptr)
        modal->close();
}
