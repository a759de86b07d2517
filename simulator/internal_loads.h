#pragma once

#include <cstdint>
#include <optional>

#include "simulator/cell_models.h"

namespace simulator {

// The loads inside the instrument that stand in for a cell, and what each cell-connection code
// puts on the electrodes. Ohms and farads.
//
// The internal dummies that SelectInternalDummy chooses: 0 open, 1 1 kOhm, 2 100 kOhm,
// 3 10 MOhm, 4 100 Ohm in series with 1 kOhm parallel to 1 uF, 5 10 kOhm, 6 100 Ohm, 7 1 MOhm,
// 8 a short. An open relay still leaks through its insulation (kOpenOhms), so it carries no
// current a range can show and charges to the rail under current control; the short is its
// contacts and wiring (kShortOhms), so any potential worth the name overloads every range.
inline constexpr std::uint8_t kInternalDummyCount = 9;
inline constexpr long double kOpenOhms = 1e15L;
inline constexpr long double kShortOhms = 1e-3L;

// The dummy with that index; std::out_of_range from kInternalDummyCount on.
CellModel InternalDummy(std::uint8_t index);

// What a cell-connection code connects, as the instrument receives it (the host carries the
// codes 15 to 17 as 5 and then selects their dummy).
struct CellRoute {
    enum class Load { None, Cell, DummyBank };
    Load load = Load::None;
    std::uint8_t dummy = 0;  // the dummy the connection selects, for Load::DummyBank
    bool currentControlled = false;
    // A BiStat connection: the second working electrode is on, and the Y input reads its
    // current instead of the potential.
    bool secondElectrode = false;
};
// Routes of the codes 0 to 14; an unknown code connects nothing.
CellRoute RouteOf(std::uint8_t connection);

// What a cell configuration byte ('B' 0) connects, as a connection code: 0 nothing, 128 the
// cell under potential control (1), 129 the dummy bank under potential control (3), 130 the
// BiStat cell (10), 192 the cell under current control (7), 193 the dummy under current
// control (9); the bits 4, 8, 16 and 32 (high sensitivity, IR compensation, AC, Z-stat) do
// not change the path. None for another byte. The byte also opens the cell switch.
std::optional<std::uint8_t> ConnectionOfConfiguration(std::uint8_t byte);

// The connection a run makes for its method's "Connect to" choice (0 the cell with four
// electrodes, 1 with two, 2 to 5 the dummies of connections 3 to 6), under current control the
// cell's current-controlled connections and the current-controlled dummy. None for a choice
// beyond them. The instrument's own reading of the choice, kept apart from the host's on
// purpose, so that tests of the two check each other.
std::optional<std::uint8_t> ConnectionOfRun(std::uint8_t connectTo, bool currentControlled);

// The dummy selected once the connection code arrived: a dummy connection selects its own, any
// other keeps the selection (a later SelectInternalDummy replaces either).
std::uint8_t DummyAfterConnecting(std::uint8_t connection, std::uint8_t selected);
// The internal dummy on the electrodes in place of the cell: the selected one while the
// connection reaches the dummy bank or the dummy cell switch is on, whether or not the cell is
// on (a run switches it on); nothing while the cell path is the cell's. selected is below
// kInternalDummyCount.
std::optional<CellModel> DummyInPlace(std::uint8_t connection, std::uint8_t selected,
                                      bool dummyCellOn);

}  // namespace simulator
