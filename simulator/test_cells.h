#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "simulator/cell_models.h"

namespace simulator {

// What an element of a test network does: its nominal work, or a fault on demand.
enum class ElementFault { None, Open, Short };

// One element of a test network, a load between a working electrode (the first, or the second
// of a bipotentiostat) and the counter and reference electrodes: a resistor (a), a capacitor
// (a farads) or a resistor a in series with a resistor b parallel to a capacitor c. A switch
// joins two leads and carries nothing itself.
struct TestElement {
    enum class Kind { Resistor, Capacitor, SeriesRParallelRC, Switch, Unmodelled };
    std::string_view name;  // as the service lists name the load
    Kind kind = Kind::Unmodelled;
    long double a = 0, b = 0, c = 0;
    bool secondElectrode = false;  // on the second working electrode's lead
};

// The test cells and calibration loads the service procedures connect, each element able to
// fail open or short:
// - the calibration stick on the cell cable, whose position SetCalStick chooses (0 "no load",
//   1 to 7 the working electrode's loads, 8 to 16 the second working electrode's, which leave
//   the first open, as positions 1 to 7 leave the second);
// - the ITEST test board on the cell cable (cell-bus address 2): 25 switches, 160 + code off and
//   224 + code on; its loads reach the electrodes while both lead switches ("CE-RE", "WE-S") are
//   on, and those that are on lie in parallel; "All loads off" and the code pair (255, 0) open
//   every switch;
// - the ICAL calibration module on the cell cable (cell-bus address 3): 17 switches, 128 + index
//   off, 192 + index on, wired like the test board;
// - "Testcell 1" on the cell cable: 1 kOhm between the working electrode and the counter and
//   reference electrodes;
// - the instrument's own calibration load (SetIcalLoad: resistor index, capacitor index), which
//   takes the cell's place while it holds an element, the resistor parallel to the capacitor.
// At most one fixture is on the cell cable; without one the cable reaches the cell. Owned by the
// direct answers of one simulated instrument; GUI thread only.
class TestCells {
public:
    enum class Fixture { CalibrationStick, ItestBoard, IcalModule, TestCell1, InternalIcal };
    static constexpr std::uint8_t kNoModuleAnswered = 255;

    // --- What the test does ---
    // Puts the fixture on the cell cable in place of the cell (InternalIcal is inside the
    // instrument and cannot be attached: std::invalid_argument).
    void AttachToCable(Fixture fixture);
    void DetachFromCable() { onCable_.reset(); }
    // Makes the named element of the fixture fail (ElementFault::None mends it). Throws
    // std::invalid_argument naming the fixture's elements for an unknown name.
    void SetFault(Fixture fixture, std::string_view element, ElementFault fault);
    void ClearFaults();
    // The fixture's elements, in their command order.
    static std::span<const TestElement> Elements(Fixture fixture);

    // --- What the instrument's commands do ---
    void SetStickPosition(std::uint8_t position) { stickPosition_ = position; }
    void ItestLoadsOff();
    // The code pair of the test board's code command; (255, 0) opens every switch, other pairs
    // select loads this model does not know and change nothing.
    void ItestCode(std::uint16_t first, std::uint16_t second);
    void SetIcalLoad(std::uint8_t resistor, std::uint8_t capacitor);
    // A command on the serial bus of the cell connection; returns 0 when a module at the address
    // acknowledged it, kNoModuleAnswered when none is there.
    std::uint8_t CellBusCommand(std::uint8_t address, std::uint8_t command);

    // --- What the electrodes see ---
    // The network the attached fixture puts on the cell cable; nothing when none is attached.
    std::optional<CellModel> CableLoad() const;
    // The network the attached fixture puts on the second working electrode's lead (open for a
    // fixture without loads there); nothing when none is attached.
    std::optional<CellModel> SecondElectrodeCableLoad() const;
    // The instrument's calibration load in the cell's place; nothing while it holds no element.
    std::optional<CellModel> InternalLoad() const;

private:
    // The elements of one working electrode that are in, their faults applied, in parallel; a
    // board's loads only while its lead switches join them to the cable.
    CellModel Network(Fixture fixture, const std::vector<bool>& in,
                      bool secondElectrode = false) const;
    // Which elements of the attached fixture are in.
    std::vector<bool> ElementsIn() const;

    std::optional<Fixture> onCable_;
    std::array<std::vector<ElementFault>, 5> faults_;
    std::uint8_t stickPosition_ = 0;
    std::vector<bool> itestSwitches_ = std::vector<bool>(25);
    std::vector<bool> icalModuleSwitches_ = std::vector<bool>(17);
    std::uint8_t icalResistor_ = 0;
    std::uint8_t icalCapacitor_ = 0;
};

}  // namespace simulator
