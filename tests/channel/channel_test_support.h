#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "channel/tchannels.h"
#include "data/data_library_state.h"
#include "data/datahandoptions.h"
#include "instrument/comdespatcher.h"
#include "instrument/qvb_direct.h"
#include "instrument/usb_drv1.h"
#include "parameters/choice_lists.h"
#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "simulator/simulated_instrument.h"
#include "tests/instrument/link_fakes.h"
#include "tests/support/channel_program_state.h"
#include "tests/support/temp_dir.h"

namespace channel_test {

// A channel list on simulated instruments behind simulated FTDI bridges (serials KXA04001,
// KXA04002, ... in listing order), on a virtual clock, with the program folder and the data
// library in a temporary folder. Every program-wide object starts fresh and is reset after.
// The frames of every instrument go into one log in the order they arrived, as "2 M" for an
// 'M' frame to instrument 2.
class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        UsbPorts().Reset();
        InstallParameterSetFactories(ProgramParameterFramework());
        ASSERT_TRUE(ProgramDataHandlingOptions().Load(temp.Path()).empty());
    }
    void TearDown() override {
        channels.reset();
        instruments.clear();
        ResetChannelProgramState();
    }

    // Adds n instruments, then the channel list (channel 1 active).
    // Instruments with the USB serials serialStem + "1", "2", ...
    void Build(int instrumentCount, const std::string& serialStem = "KXA0400") {
        for (int i = 1; i <= instrumentCount; ++i) {
            platform::SimulatedFtdiInfo info;
            info.serialNumber = serialStem + std::to_string(i);
            platform::SimulatedFtdiDevice& bridge = d2xx.AddDevice(info);
            instruments.push_back(std::make_unique<simulator::SimulatedInstrument>(bridge));
            simulator::SimulatedInstrument& instrument = *instruments.back();
            instrument.OnFrame =
                [this,
                 i](const simulator::HostFrame& frame) -> std::optional<std::vector<std::uint8_t>> {
                frames.push_back(std::to_string(i) + " " + static_cast<char>(frame.lead));
                return std::nullopt;
            };
        }
        channels = std::make_unique<Tchannels>(Services());
    }

    ChannelServices Services() {
        ChannelServices services{clock,
                                 PortLibraries{d2xx},
                                 host,
                                 ProgramParameterFramework(),
                                 ProgramChoiceLists(),
                                 temp.Path()};
        services.fastScanLibrary = fastScanLibrary;
        return services;
    }

    // The connect steps that make channel n talk to instrument n: the port opens on it, the
    // presence test is acknowledged, idle sampling is switched off around the identity
    // exchange, and the channel is connected and idle with its link parsing replies.
    void Connect(std::int32_t n) {
        Ttorvane0& channel = channels->GetChannel(n);
        Tkxs_usbport& port = channel.Despatcher().Port();
        std::vector<SlotListEntry> names;
        port.EnumerateDevices(names);
        port.SetSelectedEntry(n - 1);
        port.SetOpen(true);
        ASSERT_TRUE(channel.Despatcher().IsPortOpen()) << "channel " << n;
        ASSERT_TRUE(channel.Despatcher().TestConnection()) << "channel " << n;
        ASSERT_TRUE(channel.DirectControl().SetIdleSampling(false)) << "channel " << n;
        channel.Despatcher().CheckSynchronized();
        ASSERT_TRUE(channel.DirectControl().SetIdleSampling(true)) << "channel " << n;
        channel.SetState(ChannelState::Idle);
    }

    // Lets the instruments' bytes reach the host, then runs one poll.
    void Poll(std::uint32_t ms = 200) {
        clock.Advance(ms);
        channels->ChannelTimer();
    }

    // The frames of the log with the given lead, in order ("1 R", "2 R").
    std::vector<std::string> FramesWith(char lead) const {
        std::vector<std::string> found;
        for (const std::string& f : frames)
            if (f.back() == lead) found.push_back(f);
        return found;
    }

    TempDir temp;
    // The FastScan board's library the channels load; empty: none beside the test programs.
    std::filesystem::path fastScanLibrary;
    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    std::vector<std::unique_ptr<simulator::SimulatedInstrument>> instruments;
    std::vector<std::string> frames;
    RecordingLinkHost host;
    std::unique_ptr<Tchannels> channels;
};

}  // namespace channel_test
