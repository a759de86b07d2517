#pragma once

#include <cstdint>
#include <span>

class IServiceHost;
class Ttorvane0;

// The scripted steps the calibration and test procedures are built from: run a stored method
// on the active channel and wait for its end, fit the result with one of the equivalent-circuit
// calibration fits or a fixed model, the time constant of a transient, and the fixed
// calibration sequences of the impedance path, the AC gain stages and the AC current ranges.
// It keeps no state of its own: every step works through the host's active channel and main
// window, and the only state shared between steps is ProgramServiceValues().CalibrationAborted.
// Created by a caller for one call. GUI thread only; the waits pump the host's events, so the
// channel poll and the windows' abort buttons go on during a run.
class Tbatchprocess {
public:
    // Handler kinds of CalibrationFit.
    static constexpr std::int16_t kXgain = 0;
    static constexpr std::int16_t kYgain = 1;
    static constexpr std::int16_t kLowPass = 2;
    static constexpr std::int16_t kRRC = 4;
    static constexpr std::int16_t kCf = 8;
    static constexpr std::int16_t kCelectrometer = 9;
    static constexpr std::int16_t kCmulti10 = 10;
    static constexpr std::int16_t kCp = 12;
    // Stored methods below this number are calibration runs, whose results are despiked.
    static constexpr std::int32_t kFirstTestMethod = 200;
    // The pause before a fit is accepted, in ms.
    static constexpr std::uint32_t kAcceptDelayMs = 1000;

    explicit Tbatchprocess(IServiceHost& host);

    // Loads stored method id into the active channel, clears its results and the overlay, runs
    // it and waits until the channel leaves the measuring state (no time limit: an unplugged
    // instrument ends the run too); a calibration run's result is despiked. False, with
    // nothing changed, when the build carries no such entry.
    bool RunStoredMethod(std::int32_t id);
    // The same without the overlay clearing and without a start.
    bool LoadStoredMethod(std::int32_t id);
    // Clears the active channel's results and runs its current method to its end.
    void RunCurrentMethod();

    // One calibration handler on the active channel's current result (kinds above; any other
    // kind fits nothing); its constant goes into the active channel's record.
    void CalibrationFit(std::int16_t kind);
    // The "R(RC)" fit for kind kRRC: R1 and R2 in ohm, C1 in farad. Any other kind fits
    // nothing and leaves them as they are. False when no fit ran to its end (no points, or the
    // fit failed): the values are then its start values or wherever it stopped.
    bool CalibrationFitRRC(std::int16_t kind, double& r1, double& r2, double& c1);
    // One of the 16 fixed-model fits (kinds 1..16); the corner frequency in hertz (times 128
    // for kinds 1 and 2). 0 for any other kind, which fits nothing.
    double FixedModelFit(std::int16_t kind);

    // Time constant in seconds of a transient in the 1-based column of the current result
    // (column 1 time), assuming its step at point 10. With fewer than two usable points, the
    // interval of the first two points; 0 for a result of fewer than two points.
    long double RiseTimeConstant(std::int32_t column);
    long double DecayTimeConstant(std::int32_t column);

    // The sequences. Each first checks that the build carries every stored method it may
    // run; without one it says "this build carries no stored entry <id>" through the host,
    // changes and sends nothing and returns false. A fit that cannot store its constants
    // says so through the host and the sequence goes on; a stage fit of the AC sequences
    // throws what Tdatacalc's fits throw (a run without enough points) and ends the sequence,
    // with every constant stored so far kept.
    bool CalibrateFRA();
    bool CalibrateFRAShort();
    bool CalibrateACGains();
    bool CalibrateACRanges();
    // The impedance calibration of the performance window and the calibration tool bar: the
    // record's factory options back to their defaults and sent, then CalibrateFRA. Refused as
    // the sequences are, before anything changes; the caller asks the user and keeps a backup
    // of the record (BackupInstrumentRecord) first.
    bool CalibrateFRAFromDefaults();

    // True when the build carries every entry; otherwise the first missing one is reported.
    bool CarriesEntries(std::span<const std::int32_t> ids);

private:
    Ttorvane0& Channel();
    // Reads the stored method into the active channel's method; false without the entry.
    bool LoadEntry(std::int32_t id);
    void StartAndWait();
    // CalibrationFit's window steps around one action on the fit model.
    template <class Action>
    void WithFitModel(Action action);
    void RunStoredThenFit(std::int32_t id, std::int16_t kind, bool checkAbort);
    bool Aborted() const;
    bool IsDunmere();
    void ACGains();
    void ACRanges();
    bool CarriesFRAEntries();
    long double TimeConstant(std::int32_t column, bool rise);

    IServiceHost& host_;
};
