#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "instrument/tdevice_conf.h"
#include "simulator/cell_models.h"
#include "simulator/cell_traces.h"
#include "simulator/electrode_module.h"
#include "simulator/test_cells.h"

class TEnvoptionfile;

namespace platform {
class VirtualClock;
}

namespace simulator {

class RunModel;
class SimulatedInstrument;
struct HostFrame;

// What the instrument holds of the direct-control settings the host sent.
struct DirectSettings {
    std::uint8_t cellConfig = 0;    // 'B' 0
    std::uint8_t connection = 0;    // 'B' 16: the connection code as carried (15..17 as 5)
    bool cellOn = false;            // 'B' 16
    std::uint8_t currentRange = 3;  // 'B' 19: absolute index, 10 mA after power-up
    std::uint8_t bistatMode = 0;    // 'B' 18: 1 scanning, the second electrode follows the first
    std::uint8_t bistatRange = 0;   // 'B' 20: the second electrode's range, 0 = 10 mA .. 10
    std::uint16_t bistatPotentialCode = 32767;  // 'B' 58: the second electrode's potential, 0 V
    std::uint8_t stability = 1;                 // 'B' 23
    std::uint8_t filter = 2;                    // 'B' 34
    std::uint16_t dacCode = 32768;  // 'B' 48: a potential, or under current control a current
    std::uint8_t analogInput = 0;   // 'B' 35: 0 the default input, 1..4 the pairs
    std::array<bool, 3> digitalOutputs{};  // 'B' 57, lines 1..3
    std::uint8_t internalDummy = 0;        // SelectInternalDummy, or the dummy connection's
    bool dummyCell = false;                // SetDummyCell
    bool idleSampling = false;             // SetIdleSampling
    std::uint8_t channelNumber = 0;        // 'B' 5
    std::size_t identifications = 0;       // 'B' 155 received
    std::size_t boosterDefaults = 0;       // 'B' 112 received

    bool operator==(const DirectSettings&) const = default;
};

// What the instrument was asked to do that leaves no setting behind, in order.
struct DirectLog {
    struct Routine {
        std::uint16_t routine;  // 'B' 1: the internal calibration or trim routine
        std::uint16_t argument;
        bool operator==(const Routine&) const = default;
    };
    struct Tone {
        std::uint16_t hz;  // 'C' PlayTone
        std::uint8_t volume;
        std::uint8_t duration;
        bool operator==(const Tone&) const = default;
    };
    struct CellBus {
        std::uint8_t command;  // the cell-bus queries, with their data word when they carry one
        std::uint8_t address;
        std::optional<std::uint16_t> data;
        bool operator==(const CellBus&) const = default;
    };
    std::vector<Routine> routines;
    std::vector<Tone> tones;
    std::vector<CellBus> cellBus;
    std::vector<bool> audio;  // SetAudio
};

// The simulated instrument's direct control: it keeps the settings of the unacknowledged and
// acknowledged commands that the connect procedure, the direct-control page and the slot
// dialog send, and answers their queries with the values a real instrument of the run model's
// record gives: the sample, the averaged ADC reading on the default input and the idle
// reports carry the cell's DC state under the
// present connection (the run model's cell or what stands in its place: an internal dummy, the
// instrument's calibration load, a test fixture on the cell cable): a plain circuit under
// potential control as it stands since the last change of its potential or of the switches
// (settled before it; switched on from rest), so that a capacitor still charges; any other
// cell likewise since the last change of its hold, potential or current (settled under the
// hold before; switched on from its open circuit), so that a held couple passes its
// diffusion current as it decays and a corroding electrode its Butler-Volmer current; a plain
// circuit under current control as it settles under the present hold; converted
// with the inverse of the host's calibration at gain stage 0 in the range the host set; a
// current or potential beyond its input's span saturates the word. Every reading carries
// the overload bits of the instrument's record thresholds (a current beyond the WE overload
// multiple of the range, a potential beyond the CE overload, external input 1 above its
// threshold), and a saturated word its own bit as well.
// The cell on at E settles at (E - the open-circuit potential) times its DC conductance; with the
// cell off the current is 0 A and the potential the open-circuit potential. (The run model
// starts its runs from rest at 0 V whatever the open-circuit potential.)
//
// On a BiStat connection the second working electrode is on and the Y word of the sample, the
// averaged ADC reading and the idle reports carries its current instead of the potential, on
// the second electrode's range (sent with the sample and the idle report as the second range)
// at gain stage 0. The electrode stands at the BiStat potential, or in scanning mode that far
// below the first electrode's potential, and passes the settled current of its load: the load
// a test fixture puts on its lead (the calibration stick's positions 8 to 16), else the cell's
// second electrode, taken as the twin of the first (the same interface in the same solution).
// A load inside the instrument in the cell's place leaves it open. The status byte has no bit
// for it: a current beyond its input's span only saturates the word.
//
// While idle sampling is on and no run is going, an idle report ('D' 11: current word,
// potential word, current and potential gain index, current range, second range, status,
// booster type 0) leaves every kIdleReportMs. The checksum word of the synchronisation
// command becomes the checksum of the instrument's identity, so that the next identity
// exchange finds the two in step; the parameter blocks the host writes replace the record's,
// so the option and calibration queries read them back. A disconnect switches the cell and
// idle sampling off.
//
// The settings query (211) answers the 109-byte block with the switches, range, DAC word and
// digital outputs it holds (bytes it has no state for stay 0, the DDS off; its byte 88 is the
// stability the service window sets, not the one of 'B' 23, so it stays 0 too); the serial query
// (120) the serial the host's record shows as three words of two characters; the configuration
// memory (query 126, command 145) starts with the record's serial at the host's serial index and
// keeps what is written.
//
// The 32-electrode module takes its range, offset mode and offsets ('B' 131 to 133). Its
// block query (217) answers 96 words, the first 32 its electrodes' currents and the rest, where
// no electrode is, 0 A; the electrode query (31) echoes the electrode and answers its word.
// While the cell is on, each electrode passes the settled current of its cell (the load's
// twin, or the cell a test gave it) where the module holds it; with the cell off, 0 A. A word
// is read as the 1 mA range at gain stage 0, the module's range scaled to it; a current beyond
// the input's span saturates the word, which the host takes as an overload.
//
// The signal trace and the current-interrupt queries (216, 218) sample that load as it
// answers in time, from that state: the trace the cell still held, at the interval asked (10 us
// units); the current interrupt five held samples, then the cell opened, so that its potential
// loses the ohmic drop at once and then relaxes as the interface discharges through its own
// faradaic path. Words as the sample's, noise as the cell's.
//
// The load in the cell's place replaces the cell in the run model's runs as well.
//
// A cell configuration byte ('B' 0) opens the cell switch and sets the path it names (the
// cell, the dummy bank, the BiStat cell; the path to the cell opens the dummy cell switch
// too), so the host's "all loads off" leaves the cell off and free of the dummies.
//
// A run connects what its method's "Connect to" names (the cell with four or two electrodes,
// an internal dummy; the dummy cell switch opens), or, without that entry, what is
// connected, the cell when nothing is. A test fixture on the cell cable still stands in the cell's
// place. The run, ended by its method or stopped short, leaves the cell as the method's
// cell-after entry says, whatever the direct control held before: on at the standby level,
// or off with the DAC back at 0 V (what the host's direct page then shows). The connection
// stays as the run made it.
//
// An internal calibration routine ('B' 1) stands for what the firmware measures by setting
// the trim words it concerns in the instrument's calibration block, which the calibration
// read-back then finds: 1 the X and Y bias DACs, 2 the potential DAC offset, 18 the BiStat
// DAC, 19 the AC DAC zero, 22 the AC DAC gain, each to 0x8000 + the routine number; other
// routines change nothing. OnCalibrationRoutine replaces that.
//
// Installs its handlers on the instrument (OnFrame, OnCommand, OnQuery, OnExtendedQuery,
// OnScanStart) and the model's LoadInPlace, and passes frames, queries and the scan start it
// does not answer itself on to the handlers it found there (the run model's). Its
// actor runs on the clock. Instrument, model and clock outlive it; it must die before the
// run model. GUI thread only.
class DirectAnswers {
public:
    static constexpr std::uint16_t kFirmwareVersion = 454;
    static constexpr std::uint16_t kProgramNumber = 1;
    static constexpr std::uint32_t kIdleReportMs = 250;

    DirectAnswers(SimulatedInstrument& instrument, RunModel& model, platform::VirtualClock& clock);
    ~DirectAnswers();
    DirectAnswers(const DirectAnswers&) = delete;
    DirectAnswers& operator=(const DirectAnswers&) = delete;

    const DirectSettings& Settings() const { return settings_; }
    const DirectLog& Log() const { return log_; }
    // Runs in place of the built-in effect of a calibration routine on the instrument's
    // record; the calibration query reads the record's block afterwards.
    std::function<void(std::uint16_t routine, std::uint16_t argument, TEnvoptionfile& record)>
        OnCalibrationRoutine;
    // Runs after a parameter block or a calibration routine changed the instrument's record,
    // for an owner that keeps the instrument's memory.
    std::function<void()> OnMemoryWritten;
    // The potential of the cell's electrodes with the cell off (default 0 V).
    void SetOpenCircuitPotential(long double volts) { openCircuitV_ = volts; }
    // Digital inputs 1 and 2 as query 17 and 18 report them.
    void SetDigitalInputs(bool in1, bool in2) { digitalIn_ = {in1, in2}; }
    // Volts on analog input channel 1..8 (pairs 1/2 .. 7/8 are read together); default 0 V.
    void SetAnalogInput(std::size_t channel, long double volts);
    // The firmware version of query 3 and query 202.
    void SetFirmwareVersion(std::uint16_t version) { firmware_ = version; }
    // The test cells and calibration loads the service procedures connect, with their faults.
    TestCells& Fixtures() { return fixtures_; }
    // The 32-electrode module, with the cells a test gives its electrodes.
    ElectrodeModule& Module() { return module_; }
    // Idle reports sent so far.
    std::uint64_t IdleReports() const { return idleReports_; }

    // The DC state under the present settings: amperes through and volts across the load.
    long double CellCurrent() const;
    long double CellPotential() const;
    // The second working electrode's settled current, 0 A unless a BiStat connection has the
    // cell on.
    long double SecondElectrodeCurrent() const;
    // The status bits of a sample: 0x04 current overload, 0x10 external input 1 overload,
    // 0x20 potential overload.
    std::uint8_t StatusBits() const;
    // The analog input watched as external input 1 (1-based).
    static constexpr std::size_t kExternalInput = 1;

private:
    struct Reading {
        std::uint16_t currentWord;
        std::uint16_t potentialWord;
        std::uint8_t status;
    };

    std::optional<std::vector<std::uint8_t>> Frame(const HostFrame& frame);
    std::uint8_t Command(std::uint8_t code, std::span<const std::uint8_t> parameters);
    std::uint8_t Query(std::uint8_t code, std::span<const std::uint8_t> parameters,
                       std::span<std::uint8_t, 8> result);
    std::optional<std::vector<std::uint8_t>> ExtendedQuery(
        std::uint8_t code, std::span<const std::uint8_t> parameters);
    // count samples of the load intervalS apart, the first held of them under the present
    // control, the rest with the cell opened.
    std::vector<TraceSample> Samples(std::size_t count, std::size_t held,
                                     long double intervalS) const;
    void Unacknowledged(std::uint8_t code, std::span<const std::uint8_t> parameters);
    // A parameter block ('P') becomes part of the instrument's record.
    void KeepBlock(std::uint8_t number, std::span<const std::uint8_t> bytes);
    // A cell configuration byte: the cell switch opens and the path follows the byte.
    void Configure(std::uint8_t byte);
    // At the start of a run: the connection its method names (the dummy cell switch opens),
    // else what is connected, else the cell.
    void ConnectForRun();
    // What the instrument does at the end of a run, as its method's cell-after entry says.
    void LeaveCellAfterRun();
    // The load behind the present connection; none while the cell is off.
    std::optional<CellModel> Load() const;
    // What the switches put on the electrodes in the cell's place, on or off; none for the cell.
    std::optional<CellModel> LoadInPlaceOfCell() const;
    std::uint8_t CellBus(std::span<const std::uint8_t> parameters, bool withData);
    void RunCalibrationRoutine(std::uint16_t routine, std::uint16_t argument);
    bool CurrentControlled() const;
    // The second working electrode's load; none unless a BiStat connection has the cell on.
    std::optional<CellModel> SecondElectrodeLoad() const;
    // What is on the second electrode's lead in place of the cell's own second electrode: a
    // fixture's second lead, an open lead behind a load inside the instrument; none for the
    // cell.
    std::optional<CellModel> SecondLeadInPlaceOfCell() const;
    // The current a load passes settled at volts against the reference.
    long double SettledCurrent(const CellModel& load, long double volts) const;
    // The module's electrode 1..32: its current, and the word that carries a current.
    long double ElectrodeCurrent(std::size_t electrode) const;
    // The same with the cell's load and the working electrode's potential given.
    long double ElectrodeCurrent(std::size_t electrode, const CellModel& load,
                                 long double workingV) const;
    std::uint16_t ModuleWord(long double amperes) const;
    // The block query's 192 bytes.
    std::vector<std::uint8_t> ModuleBlock() const;
    // Volts of the second working electrode against the reference.
    long double SecondElectrodePotential() const;
    // The open-circuit potential for the cell, 0 V for a dummy load.
    long double RestPotential() const;
    // The current that the DAC code sets in the present range.
    long double SetCurrent() const;
    // How the load is held under the present settings (a potential relative to the rest
    // potential); none while no load is on.
    std::optional<CellHold> PresentHold() const;
    // After a change of the settings: when the hold changed, it starts now from `before`.
    void NoteStep(const std::optional<CellHold>& before);
    // Since when the load is under its present hold; a plain circuit under potential control
    // only, any other load counts as settled.
    CellHistory History(const CellModel& load, const CellHold& hold) const;
    // The hold before the last change of the hold, and the time since it.
    CellHistory StepHistory() const;
    Reading Read() const;
    // The words and status bits of a reading in the present range.
    Reading Encode(long double amperes, long double volts) const;
    std::uint16_t AnalogInputWord(std::size_t channel) const;
    // The settings query's 109-byte block, filled with what the instrument holds.
    std::vector<std::uint8_t> SettingsBlock() const;
    // The hardware serial of query 120: the host record's serial, two characters a word.
    void PutSerialWords(std::span<std::uint8_t, 8> result) const;
    // The configuration memory as the instrument leaves its factory: its serial in place.
    void InitConfigMemory();
    void Tick();
    // Until the next idle report's beat.
    std::uint32_t MsUntilBeat();

    SimulatedInstrument& instrument_;
    RunModel& model_;
    DirectLog log_;
    platform::VirtualClock& clock_;
    Tdevice_conf conf_;
    std::function<std::optional<std::vector<std::uint8_t>>(const HostFrame&)> nextFrame_;
    std::function<std::uint8_t(std::uint8_t, std::span<const std::uint8_t>)> nextCommand_;
    std::function<std::uint8_t(std::uint8_t, std::span<const std::uint8_t>,
                               std::span<std::uint8_t, 8>)>
        nextQuery_;
    std::function<std::optional<std::vector<std::uint8_t>>(std::uint8_t,
                                                           std::span<const std::uint8_t>)>
        nextExtendedQuery_;
    std::function<void()> nextScanStart_;
    std::size_t actor_ = 0;
    DirectSettings settings_;
    TestCells fixtures_;
    ElectrodeModule module_;
    long double openCircuitV_ = 0.0L;
    std::array<bool, 2> digitalIn_{};
    std::array<long double, 8> analogInputsV_{};
    // The configuration bytes written or set at start (query 126, command 145); the others,
    // the option bytes among them, are the run model's to answer.
    std::map<std::uint16_t, std::uint8_t> configMemory_;
    std::uint16_t firmware_ = kFirmwareVersion;
    std::uint32_t lastReport_ = 0;
    // The hold before the last change of the hold, and the tick of that change.
    CellHold stepFrom_{};
    std::uint32_t stepTick_ = 0;
    std::uint64_t idleReports_ = 0;
};

}  // namespace simulator
