#include "app/ui/message_box_sink.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "app/connect_control.h"
#include "app/main_window_rules.h"

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window the user works in: a box over the main window would lift it above a service or
// test window that is waiting for the answer, and leave the box behind that window.
QWidget* BoxParent(QWidget* fallback) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return fallback;
}

}  // namespace

void MessageBoxSink::ShowMessage(platform::MessageKind kind, std::string_view text) {
    const QString title = QString::fromUtf8(kProgramTitle);
    switch (kind) {
        case platform::MessageKind::Information:
        case platform::MessageKind::Confirmation:
            QMessageBox::information(BoxParent(parent_), title, ToQString(text));
            return;
        case platform::MessageKind::Warning:
            QMessageBox::warning(BoxParent(parent_), title, ToQString(text));
            return;
        case platform::MessageKind::Error:
            QMessageBox::critical(BoxParent(parent_), title, ToQString(text));
            return;
    }
}

bool MessageBoxSink::AskYesNo(std::string_view text) {
    return QMessageBox::question(BoxParent(parent_), QString::fromUtf8(kProgramTitle),
                                 ToQString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
