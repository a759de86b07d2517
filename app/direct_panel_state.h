#pragma once

#include <cstdint>
#include <vector>

// One channel's settings of the direct-control page, kept while another channel is shown and
// read and written only by the main window. The DAC outputs are kept in whole volts with
// their sign, so that a negative output voltage goes with its channel like any other.
struct ChannelPanelState {
    double potentialV = 0;
    double currentA = 0;
    double biStatPotentialV = 0;
    std::uint16_t muxChannel = 0;
    std::uint16_t tessel32Channel = 0;
    std::uint16_t connectionIndex = 0;  // item of the connection box
    std::int32_t stability = 0;
    std::int32_t filter = 0;
    std::int16_t dac1V = 0;
    std::int16_t dac2V = 0;
    bool digitalOut1 = false;
    bool digitalOut2 = false;
    bool digitalOut3 = false;
    bool extAcIn = false;
    bool eAtWe2 = false;
    bool floatingMode = false;
    bool biStatScanning = false;
    bool hiSens = false;
    bool cellOn = false;
    bool valid = false;             // false until the page was first stored for the channel
    std::uint32_t scanMask = 0;     // bit k: item k (0-based) of the scan list checked
    std::uint32_t channelMask = 0;  // bit k: item k (0-based) of the channel list checked

    bool operator==(const ChannelPanelState&) const = default;
};

// The checks of a check list as a mask: bit k for item k (0-based). Items from 32 on do not
// fit and are not kept.
std::uint32_t ChecksToMask(const std::vector<bool>& checks);

// Sets item k (0-based) from bit k; items from 32 on keep their check.
void MaskToChecks(std::uint32_t mask, std::vector<bool>& checks);
