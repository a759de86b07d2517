#pragma once

#include <cstdint>
#include <string_view>

// What the instrument link tells the program around it: exchange texts on the status bars,
// the despatcher's event, message and text reports, the service window's error lines, the
// link's two dialogs and the channel list's shared poll pause. The channel object installs
// the program's implementation; NullLinkHost serves headless use. GUI thread only.
class ILinkHost {
public:
    virtual ~ILinkHost();

    // Panel 1..4 of the status bar bound to the despatcher; dropped when none is bound.
    virtual void ShowLinkStatus(int panel, std::string_view text) = 0;
    // Panel 5 of the main window's status bar (measurement state, synchronisation steps).
    virtual void ShowMainStatus(std::string_view text) = 0;
    // The despatcher's message event: time-outs and refusals as short English texts.
    virtual void LinkMessage(std::string_view text) = 0;
    // The despatcher's event: an error code the instrument reported.
    virtual void InstrumentError(std::uint8_t code) = 0;
    // The despatcher's text event: one received byte as a one-character text (text mode).
    virtual void ReceivedText(std::string_view text) = 0;
    // One line in the service window's message memo.
    virtual void ServiceLine(std::string_view text) = 0;
    // A message dialog ("Error, no connection: ..." and "Fastscan device not responding").
    virtual void ShowDialog(std::string_view text) = 0;
    // A notice the user reads before a run goes on: the instrument will run the method
    // otherwise than it reads (a rounded step). Not an error; the run is not stopped.
    virtual void ShowNotice(std::string_view text) = 0;
    // The channel list's poll-paused flag, shared by all channels.
    virtual void SetPollPaused(bool paused) = 0;

    // The same reports tagged with the channel (1-based) whose link made them, so that a host
    // can route them by channel. The channel list gives each channel's link a host of its own
    // that reports through these; the defaults drop the channel.
    virtual void ChannelLinkStatus(std::int32_t channel, int panel, std::string_view text);
    virtual void ChannelLinkMessage(std::int32_t channel, std::string_view text);
    virtual void ChannelInstrumentError(std::int32_t channel, std::uint8_t code);
    virtual void ChannelReceivedText(std::int32_t channel, std::string_view text);
    virtual void ChannelServiceLine(std::int32_t channel, std::string_view text);
};

// Drops every report; the poll pause is not kept.
class NullLinkHost : public ILinkHost {
public:
    void ShowLinkStatus(int, std::string_view) override {}
    void ShowMainStatus(std::string_view) override {}
    void LinkMessage(std::string_view) override {}
    void InstrumentError(std::uint8_t) override {}
    void ReceivedText(std::string_view) override {}
    void ServiceLine(std::string_view) override {}
    void ShowDialog(std::string_view) override {}
    void ShowNotice(std::string_view) override {}
    void SetPollPaused(bool) override {}
};
