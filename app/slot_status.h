#pragma once

#include <cstdint>
#include <string_view>

// This program instance's slot in the remote-control status map: the connected instrument's
// serial as the slot name and the channel state as its status word (0 not connected,
// 1 connected and idle, 2 measuring). The main window owns the implementation; windowless
// use and the time before the status map exists take NullSlotStatus. GUI thread only.
class ISlotStatus {
public:
    virtual ~ISlotStatus() = default;

    // The first 8 characters of serial; an empty text clears the name.
    virtual void SetName(std::string_view serial) = 0;
    virtual void SetStatus(std::uint16_t status) = 0;
};

class NullSlotStatus : public ISlotStatus {
public:
    void SetName(std::string_view) override {}
    void SetStatus(std::uint16_t) override {}
};
