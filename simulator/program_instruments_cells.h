#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/cell_models.h"

namespace simulator {

// The cells a program started with --simulated-cell=NAME puts on its simulated instruments:
// one table of names, each a cell from typical parameters.
struct ProgramCell {
    std::string_view name;
    std::string_view description;
    CellModel (*make)();
};

inline constexpr std::string_view kSimulatedCellOption = "--simulated-cell=";

// The table, the default ("redox", so that a first cyclic voltammetry shows peaks) first.
std::span<const ProgramCell> ProgramCells();

// The cell of that name; throws std::invalid_argument naming the cells there are.
CellModel ProgramCellNamed(std::string_view name);

// Takes every --simulated-cell=NAME out of the arguments and returns the last one's cell, or
// the default cell when there is none. Throws std::invalid_argument for an unknown name.
CellModel TakeSimulatedCellOption(std::vector<std::string>& arguments);

}  // namespace simulator
