/*
 * Keeps a small table of ready-made electrochemical cells and picks one by name or from a command
 * line option. Each row holds a factory function, so a cell's model is built only when a caller
 * asks for it. The option parser starts from the first row and hands each name it meets to the
 * lookup, whose exception passes through to the caller.
 */
#include "simulator/program_instruments_cells.h"

#include <array>
#include <stdexcept>

namespace simulator {

namespace {

CellModel Redox() {
    // 10 mM on 0.1 cm2 at 25 C: a peak of about 0.2 mA at 50 mV/s around E0 = 0.25 V.
    RedoxCouple couple;
    couple.formalPotentialV = 0.25L;
    // The fields take SI units: 10 mol/m3 is 10 mM, and an area of 1e-5 m2 is 0.1 cm2.
    couple.concentration = 10;
    couple.diffusion = 1e-9L;
    couple.areaM2 = 1e-5L;
    return CellModel::Redox(couple, 50, 2e-6L);
}

CellModel Randles() { return CellModel::Randles(100, 1000, 1e-6L); }
CellModel Warburg() { return CellModel::RandlesWarburg(100, 1000, 1e-6L, 300); }
CellModel Resistor() { return CellModel::Resistor(1000); }
// The time constant is 1000 ohm times 100 uF, or 0.1 s.
CellModel SeriesRc() { return CellModel::SeriesRc(1000, 100e-6L); }

CellModel Corrosion() {
    CorrodingElectrode electrode;
    electrode.corrosionPotentialV = -0.45L;
    electrode.corrosionCurrentA = 1e-5L;
    electrode.anodicTafelV = 0.06L;
    electrode.cathodicTafelV = 0.12L;
    return CellModel::Corroding(electrode, 10, 50e-6L);
}

CellModel Solar() { return CellModel::Solar(SolarCellDiode{}); }

// The first row is the option parser's default, so a new row belongs after it.
constexpr std::array<ProgramCell, 7> kCells = {{
    {"redox", "a reversible couple under diffusion, with Rs and Cdl", Redox},
    {"randles", "Rs in series with Rct parallel to Cdl", Randles},
    {"warburg", "the Randles cell with a Warburg element", Warburg},
    {"resistor", "1 kOhm", Resistor},
    {"rc", "1 kOhm in series with 100 uF", SeriesRc},
    {"corrosion", "a corroding electrode by Butler-Volmer, with Rs and Cdl", Corrosion},
    {"solar", "a solar cell by the single-diode model", Solar},
}};

}  // namespace

std::span<const ProgramCell> ProgramCells() { return kCells; }

CellModel ProgramCellNamed(std::string_view name) {
    std::string names;
    // names grows with every row that does not match, so it lists the whole table once the throw
    // is reached.
    for (const ProgramCell& cell : kCells) {
        if (cell.name == name) return cell.make();
        names += (names.empty() ? "" : ", ") + std::string(cell.name);
    }
    throw std::invalid_argument("'" + std::string(name) + "' is not a simulated cell (use " +
                                names + ")");
}

CellModel TakeSimulatedCellOption(std::vector<std::string>& arguments) {
    CellModel cell = kCells.front().make();
    std::vector<std::string> rest;
    for (std::string& argument : arguments) {
        if (argument.starts_with(kSimulatedCellOption))
            cell = ProgramCellNamed(std::string_view(argument).substr(kSimulatedCellOption.size()));
        else
            rest.push_back(std::move(argument));
    }
    arguments = std::move(rest);
    return cell;
}

}  // namespace simulator
