/*
 * Builds the labels of the status bar and sorts the instrument link's reports by where they are
 * shown: the main status in a label, dialogs and notices in the message sink, the rest in the
 * service window. Reports for the service window are dropped until SetServiceWindow() has been
 * called, so the link can start reporting earlier; the main status and the dialogs do not depend
 * on it. The channel variants differ from the plain ones in passing the channel number on.
 */
#include "app/ui/gui_form_status_bar.h"

#include <QFrame>
#include <QLabel>
#include <QStatusBar>
#include <QString>

#include "app/main_window_rules.h"
#include "platform/message_sink.h"
#include "service/ui/mainunit.h"

StatusBarPanels::StatusBarPanels(QStatusBar& bar) {
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        auto* panel = new QLabel(&bar);
        panel->setObjectName(QString("StatusPanel%1").arg(i));
        // The last panel reaches to the end of the bar, so that "Scan completed" and the
        // like are read whole.
        const bool last = i + 1 == panels_.size();
        // The frame is set before the height is fixed below, because sizeHint() includes the
        // frame's width.
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // A panel of fixed size takes a new text without asking the bar for a new layout,
        // which would repaint the whole bar; the readouts change at every poll.
        panel->setFixedHeight(panel->sizeHint().height());
        // Only the last panel gets a minimum width in place of a fixed one; together with its
        // stretch of 1 against 0 for the others, it takes up all the width left over. A fixed
        // width would keep it from growing.
        if (last)
            panel->setMinimumWidth(kStatusPanelWidths[i]);
        else
            panel->setFixedWidth(kStatusPanelWidths[i]);
        bar.addWidget(panel, last ? 1 : 0);
        panels_[i] = panel;
    }
}

void StatusBarPanels::SetPanelText(std::int32_t panel, const std::string& text) {
    // The sign is tested before the cast to an unsigned index, where -1 would become a huge
    // number. Of -1, 5 and 6 only 5 gets through.
    if (panel < 0 || panel >= static_cast<std::int32_t>(panels_.size())) return;
    panels_[static_cast<std::size_t>(panel)]->setText(QString::fromStdString(text));
}

LinkReports::LinkReports(StatusBarPanels& panels, platform::IMessageSink& messages)
    : panels_(panels), messages_(messages) {}

// The panel number is one of the service window's and has nothing to do with the indexes of
// StatusBarPanels.
void LinkReports::ShowLinkStatus(int panel, std::string_view text) {
    if (serviceWindow_ != nullptr) serviceWindow_->ShowLinkStatus(panel, text);
}

void LinkReports::ShowMainStatus(std::string_view text) {
    panels_.SetPanelText(kMainStatusPanel, std::string(text));
}

void LinkReports::LinkMessage(std::string_view text) {
    if (serviceWindow_ != nullptr) serviceWindow_->AddLinkMessage(text);
}

void LinkReports::InstrumentError(std::uint8_t code) {
    if (serviceWindow_ != nullptr) serviceWindow_->AddInstrumentError(code);
}

void LinkReports::ReceivedText(std::string_view text) {
    if (serviceWindow_ != nullptr) serviceWindow_->AddReceivedText(text);
}

void LinkReports::ServiceLine(std::string_view text) {
    if (serviceWindow_ != nullptr) serviceWindow_->AddServiceLine(text);
}

// Differs from ShowNotice() only in the message kind, error against information.
void LinkReports::ShowDialog(std::string_view text) {
    messages_.ShowMessage(platform::MessageKind::Error, text);
}

void LinkReports::ShowNotice(std::string_view text) {
    messages_.ShowMessage(platform::MessageKind::Information, text);
}

void LinkReports::SetPollPaused(bool) {}

void LinkReports::ChannelLinkStatus(std::int32_t channel, int panel, std::string_view text) {
    if (serviceWindow_ != nullptr) serviceWindow_->ShowLinkStatus(channel, panel, text);
}

void LinkReports::ChannelLinkMessage(std::int32_t channel, std::string_view text) {
    if (serviceWindow_ != nullptr) serviceWindow_->AddLinkMessage(channel, text);
}

void LinkReports::ChannelInstrumentError(std::int32_t channel, std::uint8_t code) {
    if (serviceWindow_ != nullptr) serviceWindow_->AddInstrumentError(channel, code);
}

void LinkReports::ChannelReceivedText(std::int32_t channel, std::string_view text) {
    if (serviceWindow_ != nullptr) serviceWindow_->AddReceivedText(channel, text);
}
