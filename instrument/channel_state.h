#pragma once

#include <cstdint>

// The state of an instrument channel. The channel object keeps it, the connect and start
// commands and the link at the end of a scan change it, and the windows' rules read it. The
// numbers are those the remote-control slot's status word carries.
enum class ChannelState : std::uint8_t {
    NotConnected = 0,
    Idle = 1,  // connected and idle
    Measuring = 2,
};
