/*
 * Ties one server slot to the status map it lives in and passes the calls on to the two. The slot
 * is built over the map, so the map is created first and destroyed last.
 */
#include "app/remote_slot_status.h"

#include "remote/server_slot.h"
#include "remote/status_map.h"

RemoteSlotStatus::RemoteSlotStatus(const std::filesystem::path& folder, platform::IClock& clock)
    : folder_(folder),
      map_(std::make_unique<remote::StatusMap>(folder, clock)),
      slot_(std::make_unique<remote::ServerSlot>(*map_)) {}

// Defined here, where StatusMap and ServerSlot are complete types, as unique_ptr needs for
// deleting them.
RemoteSlotStatus::~RemoteSlotStatus() = default;

const std::string& RemoteSlotStatus::Problem() const { return map_->Problem(); }

int RemoteSlotStatus::SlotNumber() const { return slot_->Number(); }

std::uint8_t* RemoteSlotStatus::SlotBytes() const { return slot_->Bytes(); }

void RemoteSlotStatus::Publish() { slot_->Publish(); }

void RemoteSlotStatus::Withdraw() { slot_->Withdraw(); }

void RemoteSlotStatus::SetName(std::string_view serial) { slot_->SetName(serial); }

void RemoteSlotStatus::SetStatus(std::uint16_t status) { slot_->SetStatus(status); }
