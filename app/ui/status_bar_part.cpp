/*
 * Sets up the main window's status bar and passes panel texts on to its panels, which the link
 * reports write to as well. Start notes are collected in a list and shown in one label.
 */
#include "app/ui/status_bar_part.h"

#include <QLabel>
#include <QStatusBar>
#include <QString>
#include <QStringList>

StatusBarPart::StatusBarPart(QStatusBar& bar, platform::IMessageSink& messages)
    : bar_(bar), panels_(bar), reports_(panels_, messages) {
    bar_.setObjectName("StatusBar1");
    bar_.setSizeGripEnabled(false);
}

void StatusBarPart::SetPanelText(std::int32_t panel, const std::string& text) {
    panels_.SetPanelText(panel, text);
}

void StatusBarPart::AddStartNote(const std::string& note) {
    startNotes_.push_back(note);
    // One label with a line per note: side by side, two notes would each be cut short.
    if (notesLabel_ == nullptr) {
        notesLabel_ = new QLabel(&bar_);
        notesLabel_->setObjectName("StartNotes");
        bar_.addPermanentWidget(notesLabel_);
    }
    QStringList lines;
    // Rebuilt from the whole list, so a second note gives two lines, the older on top.
    for (const std::string& line : startNotes_) lines.append(QString::fromStdString(line));
    notesLabel_->setText(lines.join('\n'));
}
