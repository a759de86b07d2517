#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "channel/torvane0.h"
#include "instrument/comdespatcher.h"
#include "tests/channel/channel_test_support.h"

namespace service_test {

// One channel connected to its simulated instrument, its link idle, and the frames the
// instrument received so far forgotten: what every service control test starts from.
class ServiceChannelTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        Connect(1);
        Channel().Despatcher().SetMode(LinkMode::Ready);
        Instrument().ClearFrames();
    }
    simulator::SimulatedInstrument& Instrument() { return *instruments[0]; }
    Ttorvane0& Channel() { return channels->GetChannel(1); }
    // The frames since the last call.
    std::vector<simulator::HostFrame> Sent() {
        std::vector<simulator::HostFrame> sent = Instrument().Frames();
        Instrument().ClearFrames();
        return sent;
    }
};

}  // namespace service_test
