/*
 * Builds a floating tool window around one centred, sunken label and swaps the label's text on
 * request, repainting it before the call returns.
 */
#include "app/ui/connect_window.h"

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

TconnectForm::TconnectForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), panel_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Connect device"));
    setWindowModality(Qt::NonModal);
    // Without this, showing the window would take activation and keyboard focus from the window in
    // use.
    setAttribute(Qt::WA_ShowWithoutActivating);
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setMinimumSize(320, 60);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(panel_);
}

void TconnectForm::SetStepText(std::string_view text) {
    panel_->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    panel_->repaint();
}
