#include "simulator/test_cells.h"

#include <stdexcept>
#include <string>

#include "instrument/protocol_codes.h"
#include "simulator/internal_loads.h"

namespace simulator {

namespace {

using Kind = TestElement::Kind;

constexpr TestElement R(std::string_view name, long double ohms) {
    return {name, Kind::Resistor, ohms, 0, 0};
}
constexpr TestElement C(std::string_view name, long double farads) {
    return {name, Kind::Capacitor, farads, 0, 0};
}
constexpr TestElement Lead(std::string_view name) { return {name, Kind::Switch, 0, 0, 0}; }
// A resistor on the second working electrode's lead.
constexpr TestElement R2(std::string_view name, long double ohms) {
    return {name, Kind::Resistor, ohms, 0, 0, true};
}
// Empty positions, and loads and leads this model has no electrode for.
constexpr TestElement Elsewhere(std::string_view name) { return {name, Kind::Unmodelled, 0, 0, 0}; }

// Indexed by stick position. The stick test reads its 1 mA range at 0.995 V on position 3, whose
// resistor is therefore 995 ohm: 1 mA within the item's 0.3 %. It reads the second electrode's
// 10 nA range on a position of its own, 16, beside the 10 Mohm of position 15 that its 100 nA
// range reads.
constexpr TestElement kStick[] = {
    Elsewhere("no load"),
    R("0.1 ohm", 0.1L),
    R("100 ohm", 100),
    R("1k ohm", 995),
    R("10 kohm", 1e4L),
    R("100 kohm", 1e5L),
    R("1 MOhm", 1e6L),
    R("10 Mohm", 1e7L),
    Elsewhere("WE2 no load"),
    R2("WE2 0.1 ohm", 0.1L),
    R2("WE2 100 ohm", 100),
    R2("WE2 1 kohm", 1e3L),
    R2("WE2 10 kohm", 1e4L),
    R2("WE2 100 kohm", 1e5L),
    R2("WE2 1 Mohm", 1e6L),
    R2("WE2 10 Mohm", 1e7L),
    R2("WE2 10 Mohm (10 nA)", 1e7L),
};

// Indexed by switch code. The second electrode's loads are left out: which of the board's lead
// switches join them to the cable is not known. The leak is taken as 10 GOhm, and "compl 750/250"
// as the 250 ohm between the working and the reference electrode (the 750 ohm on the counter side
// only load the compliance).
constexpr TestElement kItestBoard[] = {
    {"100+1M//1uF", Kind::SeriesRParallelRC, 100, 1e6L, 1e-6L},
    C("10 uF", 1e-5L),
    Lead("CE-RE"),
    Lead("WE-S"),
    R("leak", 1e10L),
    R("WE 0.1 ohm", 0.1L),
    R("WE 1 ohm", 1),
    R("WE 10 ohm", 10),
    R("WE100 ohm", 100),
    R("WE 1 kohm", 1e3L),
    R("WE10 kohm", 1e4L),
    R("WE 100 kohm", 1e5L),
    R("WE 1 Mohm", 1e6L),
    R("WE 10 Mohm", 1e7L),
    R("WE 100 Mohm", 1e8L),
    R("WE 1 Gohm", 1e9L),
    Elsewhere("WE2 100 ohm"),
    Elsewhere("WE2 1 kohm"),
    Elsewhere("WE2 10 kohm"),
    Elsewhere("WE2 100 kohm"),
    Elsewhere("WE2 1 Mohm"),
    Elsewhere("WE2 10 Mohm"),
    Elsewhere("WE2 100 Mohm"),
    Elsewhere("WE2 1 Gohm"),
    R("compl 750/250", 250),
};

// Indexed by switch index.
constexpr TestElement kIcalModule[] = {
    R("100 ohm", 100),     R("1 kohm", 1e3L),     R("10 kohm", 1e4L),   R("100 kohm", 1e5L),
    R("1 Mohm", 1e6L),     R("10 Mohm", 1e7L),    R("100 Mohm", 1e8L),  C("2.2 pF", 2.2e-12L),
    C("22 pF", 22e-12L),   C("220 pF", 220e-12L), C("2.2 nF", 2.2e-9L), C("22 nF", 22e-9L),
    Lead("CE-RE"),         Lead("WE-S"),          Elsewhere("S-gnd"),   Elsewhere("S-cell"),
    Elsewhere("RE2.2 pF"),
};

constexpr TestElement kTestCell1[] = {R("1 kOhm", 1e3L)};

// The resistors (indices 1 to 7 of the resistor list) and then the capacitors (1 to 6 of the
// capacitor list); "2.2 pFext" sits on an outer connector, not on the electrodes.
constexpr std::size_t kIcalCapacitorsAt = 7;
constexpr TestElement kInternalIcal[] = {
    R("100 ohm", 100),      R("1 kohm", 1e3L),     R("10 kohm", 1e4L),   R("100 kohm", 1e5L),
    R("1 Mohm", 1e6L),      R("10 Mohm", 1e7L),    R("100 Mohm", 1e8L),  C("2.2 pF", 2.2e-12L),
    C("22 pF", 22e-12L),    C("220 pF", 220e-12L), C("2.2 nF", 2.2e-9L), C("22 nF", 22e-9L),
    Elsewhere("2.2 pFext"),
};

using cell_bus::kItestAddress;
constexpr std::uint8_t kItestOff = 160;
constexpr std::uint8_t kItestOn = 224;
constexpr std::uint8_t kIcalAddress = 3;
constexpr std::uint8_t kIcalOff = 128;
constexpr std::uint8_t kIcalOn = 192;
constexpr std::uint16_t kReleaseAllLoads = 255;

const char* FixtureName(TestCells::Fixture fixture) {
    switch (fixture) {
        case TestCells::Fixture::CalibrationStick:
            return "calibration stick";
        case TestCells::Fixture::ItestBoard:
            return "ITEST board";
        case TestCells::Fixture::IcalModule:
            return "ICAL module";
        case TestCells::Fixture::TestCell1:
            return "Testcell 1";
        case TestCells::Fixture::InternalIcal:
            return "internal calibration load";
    }
    return "";
}

// The loads in parallel. A capacitor needs a resistance in series, so it gets the short's; two
// loads of which one holds a capacitor combine exactly when the rest are resistors and it is a
// bare capacitor, otherwise by their conductances for direct current (exact for the steady
// readings, not for the transients).
CellModel Parallel(const std::vector<TestElement>& loads) {
    if (loads.empty()) return CellModel::Resistor(kOpenOhms);
    if (loads.size() == 1) {
        const TestElement& e = loads.front();
        switch (e.kind) {
            case Kind::Resistor:
                return CellModel::Resistor(e.a);
            case Kind::Capacitor:
                return CellModel::SeriesRc(kShortOhms, e.a);
            case Kind::SeriesRParallelRC:
                return CellModel::Randles(e.a, e.b, e.c);
            default:
                break;
        }
    }
    long double conductance = 0;
    long double capacitance = 0;
    bool other = false;
    for (const TestElement& e : loads) {
        if (e.kind == Kind::Resistor) conductance += 1 / e.a;
        if (e.kind == Kind::Capacitor) capacitance += e.a;
        if (e.kind == Kind::SeriesRParallelRC) {
            conductance += 1 / (e.a + e.b);
            other = true;
        }
    }
    const long double ohms = conductance > 0 ? 1 / conductance : kOpenOhms;
    if (capacitance > 0 && !other) return CellModel::Randles(kShortOhms, ohms, capacitance);
    return CellModel::Resistor(ohms);
}

}  // namespace

std::span<const TestElement> TestCells::Elements(Fixture fixture) {
    switch (fixture) {
        case Fixture::CalibrationStick:
            return kStick;
        case Fixture::ItestBoard:
            return kItestBoard;
        case Fixture::IcalModule:
            return kIcalModule;
        case Fixture::TestCell1:
            return kTestCell1;
        case Fixture::InternalIcal:
            return kInternalIcal;
    }
    return {};
}

void TestCells::AttachToCable(Fixture fixture) {
    if (fixture == Fixture::InternalIcal)
        throw std::invalid_argument(
            "the internal calibration load sits inside the instrument; select it with its "
            "command instead of attaching it");
    onCable_ = fixture;
}

void TestCells::SetFault(Fixture fixture, std::string_view element, ElementFault fault) {
    const std::span<const TestElement> elements = Elements(fixture);
    std::vector<ElementFault>& faults = faults_[static_cast<std::size_t>(fixture)];
    faults.resize(elements.size(), ElementFault::None);
    std::string names;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].name == element) {
            faults[i] = fault;
            return;
        }
        names += (i == 0 ? "'" : ", '") + std::string(elements[i].name) + "'";
    }
    throw std::invalid_argument("the " + std::string(FixtureName(fixture)) + " has no element '" +
                                std::string(element) + "' (it has " + names + ")");
}

void TestCells::ClearFaults() {
    for (std::vector<ElementFault>& faults : faults_) faults.clear();
}

void TestCells::ItestLoadsOff() { itestSwitches_.assign(itestSwitches_.size(), false); }

void TestCells::ItestCode(std::uint16_t first, std::uint16_t second) {
    if (first == kReleaseAllLoads && second == 0) ItestLoadsOff();
}

void TestCells::SetIcalLoad(std::uint8_t resistor, std::uint8_t capacitor) {
    icalResistor_ = resistor;
    icalCapacitor_ = capacitor;
}

std::uint8_t TestCells::CellBusCommand(std::uint8_t address, std::uint8_t command) {
    const auto toggle = [&](std::vector<bool>& switches, std::uint8_t off, std::uint8_t on) {
        if (command >= on && command - on < static_cast<int>(switches.size()))
            switches[command - on] = true;
        else if (command >= off && command - off < static_cast<int>(switches.size()))
            switches[command - off] = false;
    };
    if (address == kItestAddress && onCable_ == Fixture::ItestBoard) {
        toggle(itestSwitches_, kItestOff, kItestOn);
        return 0;
    }
    if (address == kIcalAddress && onCable_ == Fixture::IcalModule) {
        toggle(icalModuleSwitches_, kIcalOff, kIcalOn);
        return 0;
    }
    return kNoModuleAnswered;
}

CellModel TestCells::Network(Fixture fixture, const std::vector<bool>& in,
                             bool secondElectrode) const {
    const std::span<const TestElement> elements = Elements(fixture);
    const std::vector<ElementFault>& faults = faults_[static_cast<std::size_t>(fixture)];
    std::vector<TestElement> loads;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ElementFault fault = i < faults.size() ? faults[i] : ElementFault::None;
        const bool on = i < in.size() && in[i];
        if (elements[i].kind == Kind::Switch) {
            // A lead switch that is off or broken parts the load from the cable.
            if ((!on && fault != ElementFault::Short) || (on && fault == ElementFault::Open))
                return CellModel::Resistor(kOpenOhms);
            continue;
        }
        if (!on || fault == ElementFault::Open || elements[i].kind == Kind::Unmodelled ||
            elements[i].secondElectrode != secondElectrode)
            continue;
        loads.push_back(fault == ElementFault::Short ? R(elements[i].name, kShortOhms)
                                                     : elements[i]);
    }
    return Parallel(loads);
}

std::vector<bool> TestCells::ElementsIn() const {
    switch (*onCable_) {
        case Fixture::CalibrationStick: {
            std::vector<bool> in(std::size(kStick));
            if (stickPosition_ < in.size()) in[stickPosition_] = true;
            return in;
        }
        case Fixture::ItestBoard:
            return itestSwitches_;
        case Fixture::IcalModule:
            return icalModuleSwitches_;
        case Fixture::TestCell1:
        case Fixture::InternalIcal:
            break;
    }
    return std::vector<bool>(1, true);
}

std::optional<CellModel> TestCells::CableLoad() const {
    if (!onCable_) return std::nullopt;
    return Network(*onCable_, ElementsIn());
}

std::optional<CellModel> TestCells::SecondElectrodeCableLoad() const {
    if (!onCable_) return std::nullopt;
    return Network(*onCable_, ElementsIn(), true);
}

std::optional<CellModel> TestCells::InternalLoad() const {
    std::vector<bool> in(std::size(kInternalIcal));
    if (icalResistor_ >= 1 && icalResistor_ <= kIcalCapacitorsAt) in[icalResistor_ - 1u] = true;
    if (icalCapacitor_ >= 1 && kIcalCapacitorsAt + icalCapacitor_ <= in.size())
        in[kIcalCapacitorsAt + icalCapacitor_ - 1] = true;
    if (icalResistor_ == 0 && icalCapacitor_ == 0) return std::nullopt;
    return Network(Fixture::InternalIcal, in);
}

}  // namespace simulator
