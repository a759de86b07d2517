#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/slot_status.h"

namespace platform {
class IClock;
}
namespace remote {
class ServerSlot;
class StatusMap;
}  // namespace remote

// This program's slot of the remote-control status map in folder, claimed for the program's
// life: the slot writers' ISlotStatus. When the map cannot be had, Problem() says why ("Can't
// Create Memory Map ..."); when every slot is served by another program, SlotNumber() is 0
// and the writes go nowhere. GUI thread only.
class RemoteSlotStatus : public ISlotStatus {
public:
    RemoteSlotStatus(const std::filesystem::path& folder, platform::IClock& clock);
    ~RemoteSlotStatus() override;

    const std::string& Problem() const;
    int SlotNumber() const;
    // The slot's bytes in the map; null without a slot.
    std::uint8_t* SlotBytes() const;
    const std::filesystem::path& Folder() const { return folder_; }
    // Shows clients the slot's server once its request socket listens; Withdraw hides it again.
    void Publish();
    void Withdraw();

    void SetName(std::string_view serial) override;
    void SetStatus(std::uint16_t status) override;

private:
    std::filesystem::path folder_;
    std::unique_ptr<remote::StatusMap> map_;
    std::unique_ptr<remote::ServerSlot> slot_;
};
