#include "app/ui/message_box_sink.h"

#include <QMessageBox>
#include <QString>

#include "app/connect_control.h"
#include "app/main_window_rules.h"

namespace {

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void MessageBoxSink::ShowMessage(platform::MessageKind kind, std::string_view text) {
    const QString title = QString::fromUtf8(kProgramTitle);
    switch (kind) {
        case platform::MessageKind::Information:
        case platform::MessageKind::Confirmation:
            QMessageBox::information(parent_, title, ToQString(text));
            return;
        case platform::MessageKind::Warning:
            QMessageBox::warning(parent_, title, ToQString(text));
            return;
        case platform::MessageKind::Error:
            QMessageBox::critical(parent_, title, ToQString(text));
            return;
    }
}

bool MessageBoxSink::AskYesNo(std::string_view text) {
    return QMessageBox::question(parent_, QString::fromUtf8(kProgramTitle), ToQString(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
