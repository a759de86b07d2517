/*
 * Claims one numbered slot of the status map by locking its file, then keeps that slot's fields up
 * to date for clients. The constructor picks the slot and resets its fields, Publish and Withdraw
 * set and clear the process id, and SetName and SetStatus fill in the rest. If nothing was
 * claimed, number_ stays 0 and these methods do nothing.
 */
#include "remote/server_slot.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/byte_order.h"
#include "remote/runtime_file.h"
#include "remote/status_map.h"
#include "remote/status_map_layout.h"

namespace remote {

namespace layout = status_map_layout;

ServerSlot::ServerSlot(StatusMap& map) : map_(map) {
    if (!map_.IsAttached()) return;
    StatusMap::Mutex mutex(map_);
    for (int slot = 1; slot <= layout::kServedSlots; ++slot) {
        auto lock = std::make_unique<RuntimeFile>(SlotLockPath(map_.Folder(), slot));
        // A lock that is not obtained closes its file at the end of this pass. With slots 1 and 2
        // held, slot 3 is claimed.
        if (!lock->TryExclusive()) continue;
        lock_ = std::move(lock);
        number_ = slot;
        std::uint8_t* bytes = Bytes();
        bytes[layout::kNameOffset] = 0;
        platform::WriteU32Le(bytes + layout::kServerOffset, 0);
        platform::WriteU16Le(bytes + layout::kCodeOffset, 0);
        platform::WriteU16Le(bytes + layout::kStatusOffset, 0);
        platform::WriteU32Le(bytes + layout::kReservedOffset, 0);
        return;
    }
}

// The server word is cleared while the lock is still held, because lock_ is destroyed after this
// body.
ServerSlot::~ServerSlot() { Withdraw(); }

void ServerSlot::Publish() {
    if (number_ != 0)
        platform::WriteU32Le(Bytes() + layout::kServerOffset,
                             static_cast<std::uint32_t>(::getpid()));
}

void ServerSlot::Withdraw() {
    if (number_ != 0) platform::WriteU32Le(Bytes() + layout::kServerOffset, 0);
}

std::uint8_t* ServerSlot::Bytes() const { return number_ == 0 ? nullptr : map_.Slot(number_); }

void ServerSlot::SetName(std::string_view serial) {
    if (number_ == 0) return;
    std::uint8_t* name = Bytes() + layout::kNameOffset;
    const std::size_t length = std::min(serial.size(), layout::kNameBytes);
    std::memcpy(name, serial.data(), length);
    // A serial that fills the field gets no NUL, so readers must stop at kNameBytes.
    if (length < layout::kNameBytes) name[length] = 0;
}

void ServerSlot::SetStatus(std::uint16_t status) {
    if (number_ != 0) platform::WriteU16Le(Bytes() + layout::kStatusOffset, status);
}

std::filesystem::path SlotLockPath(const std::filesystem::path& folder, int slot) {
    return folder / ("slot-" + std::to_string(slot) + ".lock");
}

std::filesystem::path SlotClientLockPath(const std::filesystem::path& folder, int slot) {
    return folder / ("slot-" + std::to_string(slot) + ".client.lock");
}

std::filesystem::path ServerSocketPath(const std::filesystem::path& folder, std::uint32_t pid) {
    return folder / ("server-" + std::to_string(pid) + ".sock");
}

}  // namespace remote
