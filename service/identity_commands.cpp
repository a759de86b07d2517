/*
 * Moves the identity between the caller's values and the instrument's configuration memory, one
 * byte per exchange. A read collects its bytes into an array and passes it to the codec once
 * complete; an update has the codec build the complete array first and then sends it in ascending
 * index order. Storing the configuration is a step of its own, so several updates can share one
 * SaveConfiguration.
 */
#include "service/identity_commands.h"

#include <array>
#include <optional>

#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "service/identity_codec.h"

namespace {

// A silent instrument costs one time-out, not one per byte.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> ReadConfigBytes(TQVBdirectcontrol& direct,
                                                           std::uint8_t first) {
    std::array<std::uint8_t, N> bytes{};
    // For the ship day, first = 8 and N = 2, so indices 8 and 9 are asked for. The early return
    // discards bytes already read.
    for (std::size_t i = 0; i < N; ++i)
        if (!direct.ReadConfigByte(static_cast<std::uint16_t>(first + i), bytes[i]))
            return std::nullopt;
    return bytes;
}

std::optional<std::uint16_t> ReadConfigWord(TQVBdirectcontrol& direct, std::uint8_t first) {
    const auto bytes = ReadConfigBytes<2>(direct, first);
    if (!bytes) return std::nullopt;
    // The byte at the lower index is the low one: 0x10 then 0x27 reads as 0x2710, which is 10000.
    return ConfigWord((*bytes)[0], (*bytes)[1]);
}

template <std::size_t N>
void WriteConfigBytes(TQVBdirectcontrol& direct, std::uint8_t first,
                      const std::array<std::uint8_t, N>& bytes) {
    // Replies are not checked: the tab writes blind, as the instrument's own tools do.
    for (std::size_t i = 0; i < N; ++i)
        static_cast<void>(direct.WriteConfigByte(static_cast<std::uint8_t>(first + i), bytes[i]));
}

}  // namespace

std::optional<std::string> ReadSerialNumber(TQVBdirectcontrol& direct) {
    const auto bytes = ReadConfigBytes<6>(direct, kSerialIndex);
    if (!bytes) return std::nullopt;
    return SerialNumberText(*bytes);
}

void UpdateSerialNumber(TQVBdirectcontrol& direct, std::string_view recordSerial) {
    // The codec call is an argument, so it finishes, or throws, before WriteConfigBytes sends
    // anything.
    WriteConfigBytes(direct, kSerialIndex, SerialNumberBytes(recordSerial));
}

std::optional<std::uint16_t> ReadShipDay(TQVBdirectcontrol& direct) {
    return ReadConfigWord(direct, kShipDateIndex);
}

void UpdateShipDate(TQVBdirectcontrol& direct, double today) {
    WriteConfigBytes(direct, kShipDateIndex, ShipDateBytes(today));
}

std::optional<std::uint16_t> ReadHardwareRevision(TQVBdirectcontrol& direct) {
    return ReadConfigWord(direct, kHardwareRevisionIndex);
}

void UpdateHardwareRevision(TQVBdirectcontrol& direct, std::string_view text) {
    WriteConfigBytes(direct, kHardwareRevisionIndex, HardwareRevisionBytes(text));
}

void SaveConfiguration(TQVBdirectcontrol& direct) { static_cast<void>(direct.SaveConfig()); }

void WriteOrgFiles(Tinstrumentcontrol& instrument) { instrument.WriteOrgFiles(); }
