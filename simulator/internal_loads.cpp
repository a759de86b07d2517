#include "simulator/internal_loads.h"

#include <array>
#include <stdexcept>
#include <string>

namespace simulator {

namespace {

// Index 6 is 100 ohm: the main window's "100ohm Estat" selects it, and the verification test
// reads 0.1 A through it at 10 V.
const std::array<CellModel, kInternalDummyCount> kDummies = {
    CellModel::Resistor(kOpenOhms),
    CellModel::Resistor(1e3L),
    CellModel::Resistor(1e5L),
    CellModel::Resistor(1e7L),
    CellModel::Randles(100.0L, 1e3L, 1e-6L),
    CellModel::Resistor(1e4L),
    CellModel::Resistor(100.0L),
    CellModel::Resistor(1e6L),
    CellModel::Resistor(kShortOhms),
};

constexpr CellRoute kNone{};
constexpr CellRoute kEstatCell{CellRoute::Load::Cell, 0, false};
constexpr CellRoute kIstatCell{CellRoute::Load::Cell, 0, true};
constexpr CellRoute kBiStatCell{CellRoute::Load::Cell, 0, false, true};
constexpr CellRoute EstatDummy(std::uint8_t dummy) {
    return {CellRoute::Load::DummyBank, dummy, false};
}

// Indexed by connection code. "1kOhm Estat" .. "R(RC) Estat" reach the dummy bank in the order
// of its first four loads; "dummy Istat" drives the 1 kOhm dummy; 10 to 14 are the BiStat
// connections, whose first working electrode is the cell.
constexpr std::array<CellRoute, 15> kRoutes = {
    kNone,         kEstatCell,
    kEstatCell,    EstatDummy(1),
    EstatDummy(2), EstatDummy(3),
    EstatDummy(4), kIstatCell,
    kIstatCell,    CellRoute{CellRoute::Load::DummyBank, 1, true},
    kBiStatCell,   kBiStatCell,
    kBiStatCell,   kBiStatCell,
    kBiStatCell,
};

}  // namespace

CellModel InternalDummy(std::uint8_t index) {
    if (index >= kDummies.size())
        throw std::out_of_range("internal dummy " + std::to_string(index) + " (0 to " +
                                std::to_string(kDummies.size() - 1) + ")");
    return kDummies[index];
}

CellRoute RouteOf(std::uint8_t connection) {
    return connection < kRoutes.size() ? kRoutes[connection] : kNone;
}

std::optional<std::uint8_t> ConnectionOfConfiguration(std::uint8_t byte) {
    constexpr std::uint8_t kButtonBits = 4 | 8 | 16 | 32;
    switch (byte & ~kButtonBits) {
        case 0:
            return 0;
        case 128:
            return 1;
        case 129:
            return 3;
        case 130:
            return 10;
        case 192:
            return 7;
        case 193:
            return 9;
        default:
            return std::nullopt;
    }
}

std::optional<std::uint8_t> ConnectionOfRun(std::uint8_t connectTo, bool currentControlled) {
    constexpr std::uint8_t kDummies = 4;
    if (connectTo <= 1) return static_cast<std::uint8_t>((currentControlled ? 7 : 1) + connectTo);
    if (connectTo >= 2 + kDummies) return std::nullopt;
    return static_cast<std::uint8_t>(currentControlled ? 9 : connectTo + 1);
}

std::uint8_t DummyAfterConnecting(std::uint8_t connection, std::uint8_t selected) {
    const CellRoute route = RouteOf(connection);
    return route.load == CellRoute::Load::DummyBank ? route.dummy : selected;
}

std::optional<CellModel> DummyInPlace(std::uint8_t connection, std::uint8_t selected,
                                      bool dummyCellOn) {
    if (dummyCellOn || RouteOf(connection).load == CellRoute::Load::DummyBank)
        return InternalDummy(selected);
    return std::nullopt;
}

}  // namespace simulator
