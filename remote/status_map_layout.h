#pragma once

#include <cstddef>
#include <cstdint>

// Byte positions in the shared status map "KELVOSOFTstatus" that every main program and every
// remote-control library of one user map. All integers are little-endian and unaligned; they
// are read and written through platform's byte-order accessors, never through a struct laid
// over the bytes.
namespace status_map_layout {

inline constexpr std::size_t kMapBytes = 60000;
inline constexpr std::size_t kAttachCountOffset = 6;  // u16
inline constexpr std::size_t kFirstSlotOffset = 14;
inline constexpr std::size_t kSlotBytes = 2107;
inline constexpr int kSlotCount = 24;
// Slot 24 exists in the map, but a main program never serves it.
inline constexpr int kServedSlots = 23;

// Within a slot.
inline constexpr std::size_t kNameOffset = 0;  // 8 characters, NUL after a shorter name
inline constexpr std::size_t kNameBytes = 8;
inline constexpr std::size_t kServerOffset = 8;     // u32: the serving process's id, 0 = none
inline constexpr std::size_t kClientOffset = 12;    // u32
inline constexpr std::size_t kCodeOffset = 16;      // u16: the command code
inline constexpr std::size_t kStatusOffset = 18;    // u16: 0 not connected, 1 idle, 2 measuring
inline constexpr std::size_t kReservedOffset = 20;  // u32
inline constexpr std::size_t kRecordOffset = 24;
inline constexpr std::size_t kRecordBytes = 2083;

constexpr std::size_t SlotOffset(int slot) {
    return kFirstSlotOffset + static_cast<std::size_t>(slot - 1) * kSlotBytes;
}

static_assert(kRecordOffset + kRecordBytes == kSlotBytes);
static_assert(SlotOffset(kSlotCount + 1) == 50582);
static_assert(SlotOffset(kSlotCount + 1) <= kMapBytes);

}  // namespace status_map_layout
