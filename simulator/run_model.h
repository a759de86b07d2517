#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/tdevice_conf.h"
#include "simulator/cell_models.h"
#include "simulator/cell_simulation.h"
#include "simulator/decoded_method.h"

namespace platform {
class VirtualClock;
}

namespace simulator {

class SimulatedInstrument;

// The simulated instrument's measurement: it answers the identity, option and calibration
// queries from the instrument's own record, and on each scan start it runs the method array
// the host uploaded last on the cell chosen by the test. Potential sweeps, cyclic sweeps and
// level sequences are applied as staircases, one step per point interval; the current is
// sampled at each interval's end and sent as a point record (words, cycle number, current
// range, status, direction and level flags) with the words encoded by the exact inverse of
// the host's raw-to-physical conversion. Current-controlled sweeps and levels drive the cell's
// current and send the potential it answers. The current-averaging sweeps send the mean
// current of each interval. The pulse techniques split each interval as their timing says and
// send the two currents the host combines: differential pulse the base current before the
// pulse and the current at the pulse's end, square wave the forward and the reverse
// half-period's end, normal pulse the current at the base potential and at the pulse's end;
// the pulse builder holds its delay and up to five levels about each staircase level and sends
// the current at each period's end in one record. Logarithmic timing widens the intervals of
// each level's points as the instrument's spacing does.
// Amperometric detection, the open-circuit monitor (0 A) and the noise and galvanic
// recordings (0 V) hold their level for their samples. Mixed-mode stages run in turn under
// their own control (potential, current, open cell), holding or sweeping, with their potential
// and current limits, relative levels, sequences and cycles, each point carrying the current
// and the potential. Pretreatment rows and the equilibration at the first level are held
// before the first point without records. Impedance methods hold their DC level (a potential
// or a current, at one level or at each step of a scan) and send one block of 32 summed sample
// pairs per period for each frequency of the list, in list order: the cell's small-signal
// answer about where it stands, the current excited under current control. A potential-
// controlled point technique with a second working electrode holds that electrode too, at its
// potential or in scanning mode that far below the first, in its own cell (a fixture's second
// lead, else the twin of the cell), and sends its current in place of the potential with its
// range as the record's second range. AC voltammetry
// and AC detection send such a block for each point of their sweep or recording. Sweeps
// relative to the open-circuit potential rest at open circuit for the monitor time first; the
// corrosion rate monitor repeats that with its sweep and marks each sweep's end; a cyclic
// polarisation turns at its vertex or where the current passes its limit, and the limits of
// other techniques end the scan. Potentiometric stripping holds the start potential for the
// deposition time, then drives the stripping current (or leaves the cell open) and sends, for
// each of 1024 bins of the window, the 80 us ticks the potential spent in it. Under
// automatic ranging each point record comes on the most sensitive allowed range that holds
// it. An array that asks for what the model cannot give (FastScan mode, a second working
// electrode beside another technique, IR compensation, automatic ranging under current
// control, ...) gets the error
// record kUnsupportedMethodError and the end of the scan at once.
//
// The run moves in virtual time: the model is an actor of the clock, and whatever became due
// since the last advance leaves through the bridge at once. A pause byte freezes the run's
// time, the abort line or an unplug ends it, and the end of the method sends the end-of-scan
// record.
// Installs its handlers on the instrument (OnQuery, OnFrame, OnScanStart, OnScanStop) and
// its blocks for the calibration and option queries; instrument and clock outlive the model.
// GUI thread only.
class RunModel {
public:
    // The code of the 'E' record that refuses a method the model cannot run.
    static constexpr std::uint8_t kUnsupportedMethodError = 0x31;

    RunModel(SimulatedInstrument& instrument, platform::VirtualClock& clock, CellModel cell);
    ~RunModel();
    RunModel(const RunModel&) = delete;
    RunModel& operator=(const RunModel&) = delete;

    // The instrument's own record: serial, options and calibration. It starts with
    // SetSimulatorCalibration applied; call ServeRecord after changing it.
    TEnvoptionfile& Record() { return record_; }
    // Puts the record's blocks and identity where the queries read them.
    void ServeRecord();
    // Calibration constants unlike the record defaults in every field the conversions read
    // (offsets, gains, range gains and offsets of both working electrodes, the electrode gain
    // and offset), so that a
    // host converting with the defaults shows.
    static void SetSimulatorCalibration(TEnvoptionfile& record);

    void SetCell(CellModel cell) { cell_ = cell; }
    const CellModel& Cell() const { return cell_; }
    // Asked at each start: a load that the instrument's switches put on the electrodes in the
    // cell's place (an internal dummy, a test fixture), or nothing for the cell.
    std::function<std::optional<CellModel>()> LoadInPlace;
    // Asked at the start of a run with a second working electrode: the load on its lead in the
    // cell's place, or nothing for the cell's own second electrode, the twin of the first.
    std::function<std::optional<CellModel>()> SecondLoadInPlace;
    // Volts on external input 1, asked at each point for its overload bit; 0 V without it.
    std::function<long double()> ExternalInputV;
    // Called when a run that began ends, at the end of its method or stopped short; Method()
    // is still its method.
    std::function<void()> OnRunEnd;
    // Summed acquisitions per impedance sample (default 1024).
    void SetAcquisitions(std::uint16_t count) { acquisitions_ = count; }

    bool Running() const { return running_; }
    bool Paused() const { return paused_; }
    // The method of the last start.
    const DecodedMethod& Method() const { return method_; }
    // Records sent in the current or last run (points and impedance blocks).
    std::uint64_t RecordsSent() const { return sent_; }
    // Why the last start ran nothing; empty when it ran.
    const std::string& Refusal() const { return refusal_; }

    // The word the host converts to this current (range r) or potential; what a point record
    // carries.
    std::uint16_t CurrentWord(std::uint8_t range, long double amperes) const;
    std::uint16_t PotentialWord(long double volts) const;
    // The potential that a DAC code applies.
    long double AppliedPotential(std::uint16_t code) const;
    // The current that a current DAC code applies on range r: the inverse of the host's
    // coding, kept here on purpose as the instrument's own.
    long double AppliedCurrent(std::uint8_t range, std::uint16_t code) const;
    // The ADC word, unrounded and unclamped, that the host converts to this current (range r)
    // or potential at gain stage 0: what a sample carries.
    long double MeanCurrentWord(std::uint8_t range, long double amperes) const;
    long double MeanPotentialWord(long double volts) const;
    // The same for the second working electrode's current on its range w (0 = 10 mA, 10 and
    // above as 10), which the Y input carries in place of the potential.
    long double MeanSecondCurrentWord(std::uint8_t w, long double amperes) const;
    // The word a point record carries for the second working electrode's current on range w.
    std::uint16_t SecondCurrentWord(std::uint8_t w, long double amperes) const;

private:
    struct Ramp;
    enum class Sampling {
        End,
        Mean,
        DifferentialPulse,
        SquareWave,
        NormalPulse,
        PulseBuilder,
        Ac,
        Stripping
    };
    enum class Control { Potential, Current, OpenCell };

    void Start();
    void Stop();
    void Tick();
    // Until the next record is due; none while no run goes on.
    std::optional<std::uint32_t> MsUntilDue();
    // Plans by technique family; each returns why the method cannot run, or an empty text.
    std::string Plan();
    std::string PlanPoints();
    std::string PlanPulses();
    std::string PlanScan();
    std::string PlanMixed();
    std::string PlanImpedance();
    std::string PlanStripping();
    void PlanSweeps();
    void PlanStages();
    void Strip(const Ramp& ramp);
    void EmitStrippingBin();
    void AddStage(const MixedStage& stage, std::uint16_t cycle, bool first, bool cycled);
    void PlanPreparation();
    // Returns why the method's open-circuit monitor cannot run, or an empty text.
    std::string PlanRestMonitor();
    // Techniques that hold one level for a number of samples.
    bool HeldTechnique() const;
    long double Level(const Ramp& ramp, std::int32_t code) const;
    // Nanoseconds of the point at ramp_, rampPoint_: the ramp's own, the method's, or the next
    // of a logarithmic spacing.
    std::uint64_t PointIntervalNs();
    std::uint8_t RangeFor(long double first, long double second) const;
    void EmitPulseBuilder(const Ramp& ramp, std::int32_t code);
    const CellReading& Hold(const Ramp& ramp, long double level, long double seconds);
    // The next point after this one; a stop jumps to where the ramp says.
    void Advance(bool stop);
    bool TurnBack(Ramp& ramp) const;
    // Techniques whose points the host records with current and potential both.
    bool RecordsBoth() const;
    std::uint16_t PointPotentialWord(long double volts) const;
    // Volts at the Y input for the second working electrode's current on its range w.
    long double SecondElectrodeInput(std::uint8_t w, long double amperes) const;
    void EmitDue();
    void EmitPoint();
    struct PointSample {
        long double first = 0.0L;  // the current, or a pulse technique's first current
        long double potential = 0.0L;
        long double second = 0.0L;           // a pulse technique's second current
        long double secondElectrode = 0.0L;  // the second working electrode's current
    };
    PointSample SamplePoint(const Ramp& ramp, std::int32_t code, long double dt);
    // Sends the point record of a sample; returns the word its ramp's limit watches.
    std::uint16_t SendPoint(const Ramp& ramp, const PointSample& sample);
    void EmitImpedance();
    void SendAcBlock(const DecodedMethod::Frequency& entry, const CellReading& dc,
                     bool currentExcited);
    void Finish();
    std::uint8_t AnswerQuery(std::uint8_t code, std::span<const std::uint8_t> parameters,
                             std::span<std::uint8_t, 8> result);

    SimulatedInstrument& instrument_;
    platform::VirtualClock& clock_;
    CellModel cell_;
    CellModel runCell_;  // what the run measures: the cell or the load in its place
    TEnvoptionfile record_;
    Tdevice_conf conf_;
    std::size_t actor_ = 0;
    std::uint16_t acquisitions_ = 1024;

    DecodedMethod method_;
    std::string refusal_;
    bool running_ = false;
    bool paused_ = false;
    std::uint32_t lastTick_ = 0;
    std::uint64_t runNs_ = 0;  // run time so far, pauses excluded
    std::uint64_t dueNs_ = 0;  // run time at which the next record is due
    std::uint64_t sent_ = 0;
    std::vector<Ramp> ramps_;
    std::size_t ramp_ = 0;         // the ramp being run
    std::uint32_t rampPoint_ = 0;  // points of that ramp already sent
    std::unique_ptr<CellSimulation> cellState_;
    // The second working electrode's cell in a run that has one, and its last reading.
    std::unique_ptr<CellSimulation> secondState_;
    CellReading secondReading_;
    Sampling sampling_ = Sampling::End;
    bool currentControlled_ = false;
    std::int32_t pulseSign_ = 1;  // pulses and square waves step with the sweep
    // Where the last point left the cell, for stages whose level counts from there.
    long double lastPotential_ = 0.0L;
    long double lastCurrent_ = 0.0L;
    long double offset_ = 0.0L;         // added to the levels of the running ramp
    long double restPotential_ = 0.0L;  // where the last open-circuit point stood
    std::int32_t lastCode_ = 0;         // the code of the last point
    // Potentiometric stripping: the ticks in each bin and the run time at which each ended.
    std::vector<std::uint16_t> binTicks_;
    std::vector<std::uint64_t> binEndNs_;
    std::uint64_t pointNs_ = 0;   // the interval of the point being run
    std::uint32_t logTicks_ = 0;  // the last step of a logarithmic spacing, 10 us
    std::size_t frequency_ = 0;   // impedance: the next list entry
};

}  // namespace simulator
