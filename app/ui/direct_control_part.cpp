/*
 * Joins the direct page's rules to a scrolling sheet of widgets and to the channel that is bound.
 * The constructor builds the sheet around a widget that works on page_. BindChannel bundles the
 * channel's parts for the page and routes measurement status in and status text out;
 * ReleaseChannel stops the status, and UnbindChannel takes the parts away. Methods that change the
 * page's settings end with a refresh, which copies them into the widgets.
 */
#include "app/ui/direct_control_part.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <string>

#include "app/method_page.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/gui_form_status_bar.h"
#include "channel/torvane0.h"
#include "data/tmeasdata_man.h"

namespace {

// Positions counted from 0 in the stability and filter lists that DirectPageWidget fills;
// reordering those lists changes what these numbers select.
constexpr int kStabilityHigh = 2;
constexpr int kFilter1kHz = 3;

}  // namespace

DirectControlPart::DirectControlPart(platform::IClock& clock, platform::IMessageSink& messages,
                                     QWidget& pages)
    : page_(clock, messages) {
    sheet_ = new QWidget(&pages);
    sheet_->setObjectName("DirectControlSheet");
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(0, 0, 0, 0);
    // An instrument of many current ranges makes the page taller than a small screen; it then
    // scrolls, and the window with its status bar stays on the screen.
    auto* scroll = new QScrollArea(sheet_);
    scroll->setObjectName("DirectControlScroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    widget_ = new DirectPageWidget(page_, messages, scroll);
    scroll->setWidget(widget_);
    layout->addWidget(scroll);
}

DirectControlPart::~DirectControlPart() = default;

void DirectControlPart::Refresh() { widget_->Refresh(); }

void DirectControlPart::BindChannel(Ttorvane0& channel, StatusBarPanels& statusPanels) {
    channel.DataManager().WatchStatus([this](std::uint8_t status, std::uint8_t range) {
        if (page_.MeasurementStatusEvent(status, range)) widget_->Refresh();
    });
    channel_ = std::make_unique<DirectChannel>(
        DirectChannel{channel.Record(), channel.InstrumentControl(), channel.DirectControl(),
                      channel.Despatcher(), channel.DataCalc(), channel.DeviceConf()});
    page_.BindChannel(channel_.get());
    page_.OnStatusText = [&statusPanels](std::int32_t panel, const std::string& text) {
        statusPanels.SetPanelText(panel, text);
    };
}

void DirectControlPart::ReleaseChannel(Ttorvane0& channel) {
    channel.DataManager().WatchStatus(nullptr);
}

void DirectControlPart::UnbindChannel() {
    // The page drops its pointer before the parts it points to are destroyed.
    page_.BindChannel(nullptr);
    channel_.reset();
}

void DirectControlPart::ApplyInstrumentCapabilities(Ttorvane0* active) {
    page_.ApplyInstrumentCapabilities();
    // The access level goes in before the refresh, which shows or hides the ITEST group by it.
    if (active != nullptr)
        page_.SetMethodAccessLevel(StoredAccessLevel(active->GetMethodParameters()));
    widget_->Refresh();
}

void DirectControlPart::SelectStartSettings() {
    page_.Controls().stability = kStabilityHigh;
    page_.Controls().filter = kFilter1kHz;
    widget_->Refresh();
}
