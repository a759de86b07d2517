#pragma once

#include "instrument/channel_state.h"

// What the despatcher needs of its channel: the channel's state, which the poll reads (the
// autosave ticks only while measuring) and the end of a scan sets to idle. The channel object
// implements it. GUI thread only.
class ILinkChannel {
public:
    virtual ~ILinkChannel() = default;
    virtual ChannelState State() const = 0;
    virtual void SetState(ChannelState state) = 0;
};
