#pragma once

#include <cstdint>

#include "analysis/ci_view.h"

class Ttorvane0;

// The current-interrupt transient of a channel's instrument: the direct-control exchange
// with 50 samples, each pair of raw words converted with the channel's calibration on the
// current range and gains the instrument reports for its present reading. The channel is not
// owned and outlives the source. GUI thread only.
class ChannelCurrentInterruptSource : public ICurrentInterruptSource {
public:
    explicit ChannelCurrentInterruptSource(Ttorvane0& channel) : channel_(channel) {}

    bool ReadTransient(std::uint16_t intervalCode, CurrentInterruptTransient& samples) override;

private:
    Ttorvane0& channel_;
};
