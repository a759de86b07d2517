/*
 * Builds a window with one button for each entry of RestoreCommands(); a click types that entry's
 * lines into the instrument's console. The constructor opens the console last and enables the
 * sheets only if that worked. consoleOpen_ carries the outcome to done(), which then gives the
 * port its flow control back.
 */
#include "app/ui/restore_form.h"

#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "app/instrument_tools.h"
#include "instrument/comdespatcher.h"
#include "instrument/usb_com1.h"
#include "platform/message_sink.h"

TRestoreForm::TRestoreForm(Tdespatch& despatch, TQVBdirectcontrol& direct, platform::IClock& clock,
                           platform::IMessageSink& messages, bool serviceLevel, QWidget* parent)
    : QDialog(parent), despatch_(despatch), clock_(clock) {
    setObjectName("RestoreForm");
    setWindowTitle("Restore device");
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget;
    auto* restore = new QWidget;
    auto* save = new QWidget;
    auto* restoreLayout = new QVBoxLayout(restore);
    auto* saveLayout = new QVBoxLayout(save);
    for (const RestoreCommand& command : RestoreCommands()) {
        const std::string caption = command.caption;
        auto* button = new QPushButton(QString::fromStdString(caption));
        // Return in the window must not overwrite the instrument's settings.
        button->setAutoDefault(false);
        (caption.starts_with("Save") ? saveLayout : restoreLayout)->addWidget(button);
        // The click comes long after the loop, so the handler keeps its own copy of the list. The
        // characters behind the views are not copied and have to outlive the window.
        const std::vector<std::string_view> lines = command.lines;
        connect(button, &QPushButton::clicked, this,
                [this, lines] { TypeConsoleLines(despatch_, clock_, lines); });
    }
    restoreLayout->addStretch();
    saveLayout->addStretch();
    pages_->addTab(restore, "Restore");
    if (serviceLevel) {
        pages_->addTab(save, "Save");
    } else {
        // Without a tab the sheet still needs a parent to be freed, and Button() still finds its
        // buttons there.
        save->setParent(pages_);
        save->hide();
    }
    layout->addWidget(pages_);
    auto* close = new QPushButton("Close");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close);

    consoleOpen_ = OpenConsole(despatch_, direct);
    pages_->setEnabled(consoleOpen_);
    if (!consoleOpen_) messages.ShowMessage(platform::MessageKind::Error, kNoDeviceForRestore);
}

QPushButton* TRestoreForm::Button(const char* caption) const {
    for (QPushButton* button : pages_->findChildren<QPushButton*>())
        if (button->text() == caption) return button;
    return nullptr;
}

void TRestoreForm::done(int result) {
    // The instrument stays in its boot shell; the port goes back to its flow control.
    if (consoleOpen_) despatch_.Port().SetFlowControl(true);
    // Cleared so that a second done() leaves the port alone.
    consoleOpen_ = false;
    QDialog::done(result);
}
