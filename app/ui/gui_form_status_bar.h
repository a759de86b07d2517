#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "instrument/link_host.h"

class QLabel;
class QStatusBar;
class TForm1;

namespace platform {
class IMessageSink;
}

// The panel of the measurement state and the synchronisation steps.
inline constexpr std::int32_t kMainStatusPanel = 5;

// The main window's status bar: six panels of the widths the window rules give, the last one
// reaching to the end of the bar. The labels belong to the bar. GUI thread only.
class StatusBarPanels {
public:
    explicit StatusBarPanels(QStatusBar& bar);

    // Panel 0..5.
    QLabel* Panel(int panel) const { return panels_.at(static_cast<std::size_t>(panel)); }
    // Panels outside 0..5 are ignored.
    void SetPanelText(std::int32_t panel, const std::string& text);

private:
    std::array<QLabel*, 6> panels_{};
};

// What the instrument link reports to the main window: the main status goes to panel 5 and
// the link's dialogs to the message sink; the exchange texts, messages, instrument errors,
// received text and the link's own lines go to the service window once it is set, with the
// channel they came from, so that the window keeps what its hooks want (the poll pause is
// kept by the channel list). Both references outlive it; the service window, a child
// of the main window, outlives it too.
class LinkReports : public ILinkHost {
public:
    LinkReports(StatusBarPanels& panels, platform::IMessageSink& messages);

    void ShowLinkStatus(int panel, std::string_view text) override;
    void ShowMainStatus(std::string_view text) override;
    void LinkMessage(std::string_view text) override;
    void InstrumentError(std::uint8_t code) override;
    void ReceivedText(std::string_view text) override;
    void ServiceLine(std::string_view text) override;
    void ShowDialog(std::string_view text) override;
    void ShowNotice(std::string_view text) override;
    void SetPollPaused(bool paused) override;
    void ChannelLinkStatus(std::int32_t channel, int panel, std::string_view text) override;
    void ChannelLinkMessage(std::int32_t channel, std::string_view text) override;
    void ChannelInstrumentError(std::int32_t channel, std::uint8_t code) override;
    void ChannelReceivedText(std::int32_t channel, std::string_view text) override;

    // The service window the service texts go to; none: they are dropped. Not owned.
    void SetServiceWindow(TForm1* window) { serviceWindow_ = window; }

private:
    StatusBarPanels& panels_;
    platform::IMessageSink& messages_;
    TForm1* serviceWindow_ = nullptr;
};
