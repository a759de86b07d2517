#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "channel/torvane0.h"
#include "graph/z_lists.h"
#include "instrument/link_host.h"

// The list of instrument channels: creates channels on demand, keeps the active one, runs the
// poll that lets every open channel parse its instrument's replies, tells the program when a
// channel has new data and offers the all-channel operations (abort, clear, idle test and the
// synchronised start).
//
// Owns its channels (see Tztbaseobjectlist; a channel view lives until the list frees it) and
// serves any number of them: limits belong to the windows. Channels are 1-based. The services
// outlive the list; its channels' links report through the list, which keeps the shared poll
// pause and passes everything else on to the services' host, each channel's reports tagged
// with its number. GUI thread only.
class Tchannels : public Tztbaseobjectlist<Ttorvane0> {
public:
    // The least time between the end of one poll and the start of the next, in milliseconds
    // of the tick counter: a step of the wall clock (daylight saving, a time server) must not
    // hold the polls back.
    static constexpr std::uint32_t kPollGapMs = 100;

    // Creates channel 1 and makes it active; the last poll time is now.
    explicit Tchannels(const ChannelServices& services);
    ~Tchannels() override;

    // Raised by the poll when a channel has new data or its data manager has changes for the
    // windows to take; skipped when empty.
    std::function<void(Tchannels& sender)> OnChange;
    // Set by the program's synchronise switch: Start and Abort then act on all channels.
    bool SynchronisedStart = false;

    // Channel index (1-based), growing the list to index channels when it is shorter.
    // Throws EztlistError "list index 0 out of bounds" for index < 1.
    Ttorvane0& GetChannel(std::int32_t index);
    std::int32_t ActiveIndex() const { return activeIndex_; }
    // Grows the list when needed; the index also becomes the program's current channel.
    void SetActive(std::int32_t index);

    // The poll of the program's 200 ms timer (see the .cpp).
    void ChannelTimer();
    // Set by any channel's link while it is in its exchange mode.
    bool PollPaused() const { return pollPaused_; }
    // True when any channel's changed flag was set or its data manager holds changes the
    // windows have not taken; clears the flags (the changes stay for the windows).
    bool AnyChanged();
    // No channel is measuring.
    bool AllIdle() const;
    void ClearAllResults();
    // Aborts every measuring channel (Ttorvane0::Abort): each stays measuring until its
    // instrument reports the end of the scan, or the host ends the run when it does not.
    void AbortAll();
    // Copies the active channel's method to every other channel, readies every armed
    // (connected, idle) channel in index order and then starts them all as close together as
    // one thread allows: every array is uploaded before the first start frame goes out. A
    // channel whose translation or upload failed is not started and is idle again. Throws
    // what a data manager's start throws.
    void StartAllSynchronised();

protected:
    std::unique_ptr<Ttorvane0> NewItem() override;

private:
    // One channel's link host: keeps the poll pause and passes the rest on, tagged with the
    // channel's number.
    class LinkHost : public ILinkHost {
    public:
        LinkHost(Tchannels& list, ILinkHost& outer, std::int32_t channel)
            : list_(list), outer_(outer), channel_(channel) {}
        void ShowLinkStatus(int panel, std::string_view text) override {
            outer_.ChannelLinkStatus(channel_, panel, text);
        }
        // The channel keeps its measurement state, so that a switch back to it shows it again.
        void ShowMainStatus(std::string_view text) override;
        void LinkMessage(std::string_view text) override {
            outer_.ChannelLinkMessage(channel_, text);
        }
        void InstrumentError(std::uint8_t code) override {
            outer_.ChannelInstrumentError(channel_, code);
        }
        void ReceivedText(std::string_view text) override {
            outer_.ChannelReceivedText(channel_, text);
        }
        void ServiceLine(std::string_view text) override {
            outer_.ChannelServiceLine(channel_, text);
        }
        void ShowDialog(std::string_view text) override { outer_.ShowDialog(text); }
        void ShowNotice(std::string_view text) override { outer_.ShowNotice(text); }
        void SetPollPaused(bool paused) override {
            list_.pollPaused_ = paused;
            outer_.SetPollPaused(paused);
        }

    private:
        Tchannels& list_;
        ILinkHost& outer_;
        std::int32_t channel_;
    };

    // A despatcher of a counted channel holds its exchange mode.
    bool AnyExchange() const;

    // The services the channels get, each with its own link host from hosts_.
    ChannelServices services_;
    // By channel number; a host outlives its channel (see the destructor).
    std::map<std::int32_t, std::unique_ptr<LinkHost>> hosts_;
    std::int32_t activeIndex_ = 0;
    bool pollPaused_ = false;
    bool pollBusy_ = false;
    std::uint32_t lastPollTick_ = 0;
};
