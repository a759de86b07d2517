#pragma once

// The measurement data manager of a channel. Parts:
// - tmeasdata_man.cpp: creation, bindings, status texts, the point-hover view and what the
//   reply parser calls;
// - tmeasdata_man_start.cpp: the preparation of a run from its method and the corrosion factor;
// - tmeasdata_man_intake.cpp: the records of a run: conversion, data reduction, storing;
// - tmeasdata_man_end.cpp: the end of a result and of a run, autosave and the instrument's
//   booster and interval records;
// - tmeasdata_man_journal.cpp: the run's journal, which keeps the points of every poll on disk
//   until the run's data file is saved;
// - tmeasdata_man_views.h: the interface to the channel;
// - measurement_changes.h: what changed since the main window last asked.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/measurement_changes.h"
#include "data/run_journal_words.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man_views.h"
#include "graph/z_data.h"
#include "instrument/link_data_manager.h"
#include "instrument/point_record.h"
#include "parameters/g_database.h"

class RunJournal;
class TD_result;
class TEnvoptionfile;
class TkxResultlist;
class Tdevice_conf;

namespace platform {
class IClock;
}

// The parts of its channel that a data manager is wired to: the channel's result list, record,
// device configuration and calibration calculator and the channel itself. None is owned; a null
// pointer leaves what it stands for out.
struct DataManagerParts {
    TkxResultlist& resultList;
    TEnvoptionfile& record;
    Tdevice_conf& deviceConf;
    Tdatacalc* dataCalc = nullptr;
    IMeasurementChannel* channel = nullptr;
};

// The number of the point after point `counter`. A run numbers at most 2,147,483,647 points
// (a point every 0.2 ms for about five days without a split): one more raises
// platform::OverflowError, which ends the run with its points kept.
std::int32_t NextPointNumber(std::int32_t counter);

// The live data manager of one instrument channel: the reply parser hands it every record of
// a run; it converts, reduces and stores the points into the channel's result list and records
// what the windows should show of it (status texts, graphs due, the signal monitor's readout)
// until the main window takes it (TakeChanges). Created by the channel object with the
// channel's index and living as long as the channel.
//
// Owns the waveform line and the record converter. The result list, the channel's record,
// device configuration and calibration calculator, the channel and the signal container are
// only referred to: whoever sets one unsets it before it dies. The fields keep their values
// between runs; only StartMeasurement resets them. The main window reads PointCounter to know
// whether data arrived. GUI thread only.
class Tmeasdata_man : public ILinkDataManager {
public:
    // The end condition of the process report when no shut-off ended the scan.
    static constexpr char kNormalEnd[] = "normal";

    // clock gives the run's dates and times; not owned, outlives the manager.
    Tmeasdata_man(std::int32_t channelIndex, platform::IClock& clock);
    ~Tmeasdata_man() override;
    Tmeasdata_man(const Tmeasdata_man&) = delete;
    Tmeasdata_man& operator=(const Tmeasdata_man&) = delete;

    // --- What the run reached and what its method asked for; the fields keep their values
    // between runs and StartMeasurement resets them ---
    // Result (1-based) the run fills, and its cycle and level; 1 before the first run.
    std::int32_t ResultNumber() const { return resultNumber_; }
    std::int32_t CycleNumber() const { return cycleNumber_; }
    std::int32_t LevelNumber() const { return levelNumber_; }
    // Points of the run's current cycle; the main window reads it to know whether data arrived.
    std::int32_t PointCounter() const { return pointCounter_; }
    // Rows the streamed save dropped from the current line's front.
    std::int32_t TrimCount() const { return trimCount_; }
    // Electrodes of the latest multi-electrode record.
    std::int32_t ChannelCount() const { return channelCount_; }
    // Dates (days) of the run's start and of its latest autosave.
    double StartTime() const { return startTime_; }
    double LastAutosaveTime() const { return lastAutosaveTime_; }
    // Data reduction: the thresholds (V, A, seconds) and the latest kept values (x, then time).
    bool DataReduction() const { return dataReduction_; }
    long double PotentialThreshold() const { return potentialThreshold_; }
    long double CurrentThreshold() const { return currentThreshold_; }
    long double IntervalThreshold() const { return intervalThreshold_; }
    long double LastKept1() const { return lastKept1_; }
    long double LastKept3() const { return lastKept3_; }
    // The sweep (RecordingKind gives its kind): start and step of a linear one, the set value
    // reached, the point counts of a cyclic one.
    long double SweepStart() const { return sweepStart_; }
    long double SweepStep() const { return sweepStep_; }
    long double RunningSetValue() const { return runningSetValue_; }
    std::int32_t PointsToFirstVertex() const { return pointsToFirstVertex_; }
    std::int32_t PointsToSecondVertex() const { return pointsToSecondVertex_; }
    std::int32_t PointsPerCycle() const { return pointsPerCycle_; }
    bool VertexByCount() const { return vertexByCount_; }
    bool DescendingFirst() const { return descendingFirst_; }
    bool CurrentControl() const { return currentControl_; }
    // Where the run starts a new result.
    bool SplitResults() const { return splitResults_; }
    bool CyclesSeparate() const { return cyclesSeparate_; }
    bool LevelsSeparate() const { return levelsSeparate_; }
    // Set values relative to the open-circuit potential (V), and which are.
    bool StartRelativeToOcp() const { return startRelativeToOcp_; }
    bool PotentialRelativeToOcp() const { return potentialRelativeToOcp_; }
    bool RecordRealE() const { return recordRealE_; }
    double OpenCircuitPotential() const { return openCircuitPotential_; }
    // What the technique records.
    std::uint16_t CalibrationMode() const { return calibrationMode_; }
    bool ConfigBit2() const { return configBit2_; }
    bool RecordBoth() const { return recordBoth_; }
    bool ImpedanceRun() const { return impedanceRun_; }
    bool TimingRecord() const { return timingRecord_; }
    std::int32_t AnalyticalTechnique() const { return analyticalTechnique_; }
    double StrippingFactor() const { return strippingFactor_; }
    double AcAmplitude() const { return acAmplitude_; }
    bool SecondHarmonic() const { return secondHarmonic_; }
    // A corrosion monitor: the factor from slope to rate (ComputeCorrosionFactor) and the
    // interval line (1-based) the next rate point is computed from.
    bool CorrosionMonitor() const { return corrosionMonitor_; }
    long double CorrosionFactor() const { return corrosionFactor_; }
    std::int32_t CorrosionLineIndex() const { return corrosionLineIndex_; }

    // --- Bindings ---
    std::int32_t ChannelIndex() const { return channelIndex_; }
    // The result being filled, owned by the bound list; null while no list is bound.
    TD_result* CurrentLine() const { return currentLine_; }
    // The channel's record that Wire bound, or null.
    const TEnvoptionfile* Record() const { return record_; }
    // Called after every processed record with the instrument status byte and the current
    // range; an empty function stops the calls.
    void WatchStatus(std::function<void(std::uint8_t status, std::uint8_t range)> listener) {
        onStatus_ = std::move(listener);
    }
    // The signal monitor's container while it is open: a hovered impedance point shows its
    // waveform there. Null when the monitor closes.
    void AttachSignalMonitor(TZtContainer* container) { signalContainer_ = container; }
    // Column 1 of a point's raw record line := k / 32 in rows k = 1..32: its waveform over one
    // period. A line whose readout is due keeps its record until the monitor has read it.
    static void LayOverOnePeriod(TZtLine& waveform);
    // Binds every part at once: SetResultList and the bindings above. The channel, the tests
    // and the benchmarks wire a manager this way.
    void Wire(const DataManagerParts& parts);
    // Binds the list and makes its result 1 the current line.
    void SetResultList(TkxResultlist& list);

    // What changed since the last call, for the main window to show; the record starts empty
    // again.
    MeasurementChanges TakeChanges() { return std::exchange(changes_, MeasurementChanges{}); }
    bool HasChanges() const { return !changes_.Empty(); }

    // Prepares a run from the result list's current method: resets the counters, reads data
    // reduction, split and open-circuit settings, clears the list where the method asks for
    // it, opens the run's first result and prepares the sweep. Throws platform::RangeError
    // for a "Method", "Calibration mode" or range value outside its field, and what the
    // result list throws; throws std::logic_error while no result list is bound.
    void StartMeasurement();
    // The factor that turns a slope into a corrosion rate, from the method's "Data Options";
    // 0 with a status text when Ba + Bc or density x area is 0.
    void ComputeCorrosionFactor();
    // Panel 0..5; recorded for the status bar only while the channel is the program's current
    // channel. The texts of panels 2 to 5 (points, cycle, level or frequency, scan time,
    // measurement state) are kept for ShowRunStatusTexts.
    void SetStatusText(std::int32_t panel, const std::string& text);
    // Keeps a text of panels 2 to 5 that another part of the program wrote for this channel
    // (its link's measurement state) and wrote to the bar itself: not recorded for the bar, but
    // a text of the panel still waiting for the window becomes this newer one.
    void KeepStatusText(std::int32_t panel, const std::string& text);
    // Records this channel's latest texts of panels 2 to 5 (empty before its first run) for the
    // bar, so that it shows this channel's figures and state, not those of the channel shown
    // before it.
    void ShowRunStatusTexts();
    std::int32_t CurrentLinePointCount() const;
    // The result graph's point hover (line = result index, point = row, both 1-based); nothing
    // while another channel is the program's current one.
    void PointPicked(std::int32_t line, std::int32_t point);

    // --- The records of a run ---
    // One point of a multi-electrode record (block in AcBlock); twoValues: two words per
    // electrode, which takes at most 32 electrodes.
    void AddMultiChannelRecord(bool twoValues, bool final);
    // NewCycle with the record's cycle number + 1.
    void NextCycle();
    // What a point's steps read of the run and of its channel. It is the same for every record
    // that one call hands over, so it is taken once for them.
    struct PointSteps {
        TkxResultlist& list;
        bool fastScanArmed = false;
        bool fastScanReadingBack = false;
        std::int32_t maxScanPoints = 0;
    };
    PointSteps StepsNow() const;
    // Splits, time, conversion and pending point of the latest record; its readings published
    // and onStatus_ told.
    void ProcessRecord(const PointSteps& steps);
    // Set value of point n (1-based) of the sweep.
    long double ComputeSetValue(std::int32_t n);
    void SetPendingPoint(long double x, long double y, long double z);
    // The data-reduction test: true drops the pending point.
    bool IsRedundantPoint();
    bool IsRedundantPoint(std::uint8_t scanType);
    void StorePoint(const PointSteps& steps);
    // StorePoint without trimming, then notifies the containers.
    void StorePointAndNotify();
    // Streams the current line to its CSV copy and drops its first n rows (n = 0: the final
    // streamed save).
    void TrimCurrentLine(std::int32_t n);
    // Writes the status panels of the latest point; once per reply pass, not per record.
    void FlushStatusTexts();
    // Closes and saves the current result; drops the oldest results above the memory limit
    // while results are split.
    void FinishCurrentResult();

    // --- Impedance points (the block in Record7, the record's gains and ranges in LatestRecord)
    // --- The 32-sample analysis of the raw samples of one channel (0 current, 1 potential): the
    // share of the first two harmonics in the signal (1 for a clean sine) and the ratio of the
    // third harmonic to the fundamental. Samples past the block's count are 0.
    void ComputeSpectrum(std::int32_t channel, long double& contentRatio,
                         long double& thirdRatio) const;
    // x and y of every stored impedance point: the amplitudes (record rows 15, 16) or the
    // corrected impedance (rows 13, 14).
    void ShowFreqOrAmplitude(bool amplitudes);
    void SelectFrequencyOrAmplitude(bool a, bool b);
    // x and y := the potential and current ratio of harmonic n (1-based) to the fundamental.
    void ShowHarmonicRatios(std::int32_t n);
    // Ratios of bin n + 1 to bin 2 of the record's current and potential columns; nothing for
    // fewer than 32 or more than 16384 rows.
    static void ComputeHarmonicRatios(const TZtLine& record, std::int32_t n,
                                      long double& currentRatio, long double& potentialRatio);
    void RestoreImpedanceValues();
    // Every stored point's impedance again from its record with another correction mask;
    // addThird adds three times the third harmonic to the current (toCurrent) or potential.
    void RecalculateImpedance(std::uint16_t mask, bool addThird, bool toCurrent);

    // --- ILinkDataManager ---
    const PointRecord& LatestRecord() const override { return raw_; }
    // Whether bytes 4 and 5 of LatestRecord are the gains: in the instrument's idle reading and
    // an impedance record, not in a scan's point records (their cycle or a pulse sample), also
    // once the run that sent them ended.
    bool LatestRecordHasGains() const { return latestHasGains_; }
    std::span<std::uint8_t, kAcBlockBytes> AcBlock() override { return acBlock_; }
    Record7Area& Record7() override { return impedanceBlock_; }
    void SetHarmonicFactor(long double factor) override { harmonicMultiplier_ = factor; }
    bool HarmonicsOn() const override { return multiSine_; }
    std::uint8_t RecordingKind() const override { return sweepKind_; }
    void AddRawPoint(const PointRecord& record) override;
    void AddRecordPoint(const PointRecord& record, bool live) override;
    void AddRecordPoints(std::span<const PointRecord> records, std::size_t& taken) override;
    void AddAcRecord(const PointRecord& record, std::uint8_t kind, bool live) override;
    void AddImpedancePoint(const PointRecord& record) override;
    void NewCycle(std::uint16_t cycle) override;
    void OcpRecord(const OpenCircuitReading& reading) override;
    void BoosterTypeRecord(const PointRecord& record) override;
    void ProgressRecord(std::uint8_t n) override;
    void PotentialRecord(std::uint16_t raw) override;
    void WaveformEndRecord() override;
    void DropBadPoint(const PointRecord& record) override;
    void AutoSaveTick() override;
    void RefreshGraphs(std::uint32_t countedBytes) override;
    void QuietPoll() override { JournalPollEnded(); }
    void MeasurementEnded() override;
    void ClearCurrentLine() override;

private:
    TkxResultlist& List() const;
    // Makes the manager's current line the list's current result, so that a save or the end
    // of a run addresses it even after older results were dropped.
    void SelectCurrentLine();
    // Closes the current line with its own end time and report, then opens the next result of
    // the split with the run's method and makes it the current line named name.
    void SplitResult(const std::string& name);
    // Keeps a text of panels 2 to 5 for ShowRunStatusTexts.
    void KeepRunText(std::int32_t panel, const std::string& text);
    // Panels recorded whatever the channel (open-circuit, progress and shut-off texts).
    void MainStatusText(std::int32_t panel, const std::string& text);
    // The converter of the dual-current techniques, the only ones that read the record from it.
    void LoadConverter();
    // The steps of ProcessRecord. The ranges within what the program knows, and no direction
    // on the first points of a time-based run.
    void LimitRecord();
    // A cyclic scan's record that starts the next cycle splits the result and restarts the
    // sweep's set value.
    void FollowCycle();
    // A level or direction mark splits the result when the method keeps levels or cycles apart.
    void SplitAtMarks();
    // The values of one point on their way from its record to its rows. Handed on by
    // reference: a long double passed by value goes through memory at every call.
    struct ConvertedPoint {
        long double x = 0.0L;  // the set value, or the time of a time-based scan
        long double t = 0.0L;  // seconds since the start of the cycle or level
        long double b = 0.0L;  // the current, or what the technique records instead
        long double a = 0.0L;  // the potential, or the technique's second value
    };
    // b and a of the record: current and potential, or what the technique records instead.
    void ConvertRecord(const PointSteps& steps, ConvertedPoint& point);
    // Under current control the converted current b is the set value and the potential a the
    // reading: b becomes the scaled potential, a the current.
    void ToCurrentControl(long double& b, long double& a) const;
    // The pending point of the scan type from the point's values; returns the x that the
    // status panels show.
    long double PendConvertedPoint(const PointSteps& steps, const ConvertedPoint& point);
    void TakeAnalogSample();
    // ProcessRecord without the readings: point's values, and the x that the status panels show.
    long double ProcessRecordValues(const PointSteps& steps, ConvertedPoint& point);
    // The status panels' values and the device configuration's latest readings.
    void PublishReadings(std::uint8_t scanType, long double shownX, const ConvertedPoint& point);
    // Whether the records of one call take the plain path: a single-curve scan of current and
    // potential, without splits, data reduction, analog samples or the techniques' own rows.
    bool TakesPlainPoints(const PointSteps& steps, std::span<const PointRecord> records) const;
    // AddRecordPoints for plain records: the technique's branches decided once for the call,
    // each point converted and stored straight into its row, the journal written from the rows.
    void AddPlainPoints(const PointSteps& steps, std::span<const PointRecord> records,
                        std::size_t& taken);
    // The values of raw_ as the plain path stores them, pointCounter_ its number.
    ConvertedPoint PlainPoint(const Tdatacalc::PointConversion& convert, long double interval,
                              bool timeBased);
    // The journal's copy of the current line's rows from row `from` on.
    void JournalRows(std::int32_t from);
    // The journal's copy of the words of time-based records, the first numbered first, whose
    // points are the current line's last rows.
    void JournalWords(std::int32_t first, std::span<const PointRecord> records);
    // Sets the journal's word scale for this conversion, interval and z, unless it was set
    // for them last.
    void SetJournalScale(const Tdatacalc::PointConversion& convert, long double interval,
                         long double z);
    // The pending point into the current line (or the electrodes' curves), with its waveform,
    // analog and rs_/cs_ rows; live: the containers are notified at once.
    void StoreRows(TkxResultlist& list, bool live);
    void ConvertMultiChannelBlock();
    long double ScaledPotential(long double potential) const;
    std::uint16_t BlockWord(std::size_t i) const;
    double SecondsSince(double dateTime);
    std::string ShutoffText();
    // What the end of a corrosion monitor tells of its rate points from overloaded sweeps
    // ("rate points 2, 4-6 overloaded ( Iovl ): ..."), or empty when there were none.
    std::string OverloadedRatePointsText() const;
    // The reason an impedance block cannot give a point, or empty.
    std::string ImpedanceBlockProblem() const;
    // Gain-phase and front-end corrections of the current and potential phasors at f with a
    // correction mask; gives the corrected impedance (z: Z', Z'') or false when the current
    // phasor is 0.
    bool CorrectedImpedance(std::uint16_t mask, std::uint8_t range, std::uint8_t currentGain,
                            std::uint8_t potentialGain, std::uint8_t detector, std::uint8_t filter,
                            long double f, TComplex current, TComplex potential, TComplex& z) const;
    // The steps of AddImpedancePoint, in their order.
    struct ImpedanceWork;
    // The block's samples in amperes and volts into the waveform line (rows 1..n, 32 rows).
    void LoadImpedanceSamples(ImpedanceWork& w);
    // The waveforms' full scales, the frequency of the block, the phasors of the fundamental
    // and the third harmonic; the waveform rows become percent of full scale.
    void SumImpedancePhasors(ImpedanceWork& w);
    // The shown waveforms start at the potential's upward zero crossing; the shorted gain stage
    // comes out of them (and out of the phasors from the firmware that sums it in). The
    // frequency of an impedance scan is the method's.
    void AlignImpedanceWaveform(ImpedanceWork& w);
    // The corrected impedance and that of the third harmonic; false when the current is 0.
    bool ComputeImpedance(ImpedanceWork& w);
    void SetImpedancePendingPoint(const ImpedanceWork& w);
    // The waveform back in amperes and volts and the point's record in column 1 (31 rows).
    void WriteImpedanceRecord(const ImpedanceWork& w);
    SignalLabels ImpedanceSignalLabels(const ImpedanceWork& w) const;
    // Calls apply(result, row, record) for every stored point that has its record.
    template <typename Apply>
    void ForEachImpedanceRecord(Apply apply);
    // The steps of StartMeasurement, in their order.
    struct StartSettings;
    // The counters and switches of the run before: back to their start values.
    void ResetForRun();
    // Data reduction, pulse, splits, status texts, calibration mode and the working range.
    void ReadRunSwitches(StartSettings& run);
    // Clears the list where the method asks for it and opens the run's first result.
    void OpenRunResult(StartSettings& run);
    // Set values relative to the open-circuit potential.
    void ReadOcpReference(const StartSettings& run);
    // The sweep and the records the technique of the method asks for.
    void PrepareTechnique(const StartSettings& run);
    void PrepareElectroAnalysis(const StartSettings& run);
    void PrepareCorrosion(const StartSettings& run);
    // The sweep of a linear scan: start and step signed towards the end, the step rounded to
    // what the DAC applies (workingRange: the current range a current step is rounded in).
    void PrepareLinearSweep(bool underCurrentControl, std::uint8_t workingRange);
    // The vertex point counts of a cyclic sweep; full: also the split, the name of cycle 1,
    // the points per cycle and the "Mode" counting.
    void PrepareCyclicSweep(bool underCurrentControl, std::uint8_t workingRange, bool full);
    // The points the prepared method announces for each result of the run, in the order the
    // results open (repeating for further results); empty when it announces no count.
    std::vector<long double> AnnouncedPoints(std::int64_t group, std::int64_t technique) const;
    // The rows each result of the run is reserved for: the announced points up to what a line
    // keeps in memory; none under data reduction or for an absurd announcement.
    void PlanReservations(std::int64_t group, std::int64_t technique);
    // Reserves the rows of the result that just opened on the current line. A reservation the
    // line cannot make is skipped: the line then grows as points come.
    void ReserveAnnouncedRows();
    void SetSignalMonitorACMode();
    // The journal of the run that starts; without one (its folder cannot be written) the run
    // goes on and the user is told once.
    void BeginJournal();
    // result's image as it started, for the journal.
    std::string StartedImage(TD_result& result);
    // Tells the journal that the run opened its current result.
    void JournalNextResult();
    // The points of the polls go to disk (wait: before this returns). A journal that cannot be
    // written is given up, and the user told once.
    void FlushJournal(bool wait = false);
    // A poll ended: its points go to disk with those of the polls of the same second.
    void JournalPollEnded();
    // write(journal) where the run has one; a failure is told as FlushJournal's.
    void WithJournal(const std::function<void(RunJournal&)>& write);
    // saved: the run's data file holds the points, so the journal goes, also one given up;
    // otherwise it stays on disk for the next start to recover.
    void EndJournal(bool saved);
    void TellJournalLost(const std::string& why);
    // The last row of results 1..electrodes into their journals, made first when the run has
    // a journal and they are not.
    void JournalElectrodes(TkxResultlist& list, std::int32_t electrodes);

    std::int32_t channelIndex_;
    platform::IClock& clock_;
    // What the windows have not yet taken.
    MeasurementChanges changes_;
    std::array<std::uint8_t, kAcBlockBytes> acBlock_{};
    Record7Area impedanceBlock_;
    // The latest processed point's readings, for the status panels.
    struct StatusValues {
        bool pending = false;
        std::uint8_t scanType = 0;
        long double x = 0;
        long double a = 0;
        long double b = 0;
        long double t = 0;
        double scanTime = 0;
    };
    StatusValues status_;
    // The latest texts meant for panels 2 to 5, kept while another channel is shown.
    std::array<std::string, 4> runStatusTexts_;
    // Stands for a missing pulse definition: its samples then combine to 0.
    Tmethodparameter noPulseDefinition_;
    // Two-value multi-electrode points as the container takes them: values 1..n, then the
    // second values 33..32 + n.
    std::array<long double, 64> pairedValues_{};
    // Whole steps from the start to the end of a linear sweep, the start included.
    long double sweepPoints_ = 0;
    // Rows each result of the run is reserved for as it opens, repeating; empty: none.
    std::vector<std::int32_t> resultRows_;
    std::size_t openedResults_ = 0;
    // The running run's journal; none between runs.
    std::unique_ptr<RunJournal> journal_;
    // The journals of a multi-electrode run, electrode i's at i - 1: its points go to result
    // i, not to the current line. Made at the run's first block, each with its result's image;
    // none between runs. Written, ended and removed with journal_.
    std::vector<std::unique_ptr<RunJournal>> electrodeJournals_;
    // What the journal's word scale was last set from: the conversion's constants, the
    // interval and z. Keyed, so that a block of points does not compare the whole scale.
    struct WordScaleKey {
        std::pair<const void*, std::uint64_t> constants;
        long double interval = 0;
        long double z = 0;
    };
    std::optional<WordScaleKey> journalScaleKey_;

    // --- Data reduction ---
    long double lastKept1_ = 0.0L;
    long double lastKept2_ = 0.0L;
    long double lastKept3_ = 0.0L;  // time of the last kept point
    long double potentialThreshold_ = 0.0L;
    long double currentThreshold_ = 0.0L;
    long double intervalThreshold_ = 0.0L;  // seconds
    bool dataReduction_ = false;

    // --- Bookkeeping of the run ---
    std::int32_t resultNumber_ = 1;
    std::int32_t cycleNumber_ = 1;
    std::int32_t levelNumber_ = 1;
    std::int32_t pointCounter_ = 0;
    std::int32_t pointsToFirstVertex_ = 0;
    std::int32_t pointsToSecondVertex_ = 0;
    std::int32_t pointsPerCycle_ = 0;
    std::array<std::int32_t, 2> ocpRecordCounts_{};
    std::int32_t corrosionLineIndex_ = 1;
    // The overload bits of the corrosion monitor's present sweep, one per stored row (row 1
    // first): a rate point whose slope takes an overloaded row is not a rate.
    static constexpr std::uint8_t kSweepOverloadBits =
        PointRecord::kCurrentOverload | PointRecord::kPotentialOverload;
    std::vector<std::uint8_t> sweepOverloads_;
    // The rate points (1-based rows of the current line) from overloaded sweeps, and the
    // overload bits they had together.
    std::vector<std::int32_t> overloadedRatePoints_;
    std::uint8_t ratePointOverloads_ = 0;
    std::int32_t impedancePointCount_ = 0;
    std::int32_t trimCount_ = 0;
    std::int32_t channelCount_ = 32;
    double startTime_ = 0;
    double lastAutosaveTime_ = 0;

    // --- What the method asks for ---
    std::uint16_t calibrationMode_ = 0;
    std::uint16_t potentialRange_ = 0;  // gain setting of the potential input
    // 0 none, 1 linear (set value = start + (n - 1) x step), 2 cyclic between two vertices,
    // 3 time-based, 4 mixed mode.
    std::uint8_t sweepKind_ = 0;
    long double sweepStart_ = 0.0L;
    long double sweepStep_ = 0.0L;
    long double runningSetValue_ = 0.0L;
    bool currentControl_ = false;
    bool cyclesSeparate_ = false;
    bool levelsSeparate_ = false;
    bool splitResults_ = false;
    bool pdaModule_ = false;
    bool impedanceRun_ = false;
    std::int32_t analyticalTechnique_ = -1;
    Tmethodparameter* pulseDefinition_ = nullptr;  // the method's, not owned
    bool chargeIntegration_ = false;
    bool fastScanRun_ = false;
    bool vertexByCount_ = false;
    bool descendingFirst_ = false;
    bool corrosionMonitor_ = false;
    double acAmplitude_ = 0;
    double strippingFactor_ = 0;
    bool secondHarmonic_ = false;
    bool timingRecord_ = false;
    bool recordBoth_ = false;
    bool potentialRelativeToOcp_ = false;
    bool recordRealE_ = false;
    bool startRelativeToOcp_ = false;
    bool configBit2_ = false;  // bit 2 of "Mconfig"
    bool multiSine_ = false;   // bit 1 of "Mconfig"
    long double corrosionFactor_ = 0.0L;

    // --- The latest records and their values ---
    bool analogSamplePresent_ = false;
    std::uint8_t analogSelector_ = 0;
    long double analogX_ = 0.0L;
    long double analogInput1_ = 0.0L;
    long double analogInput2_ = 0.0L;
    bool rsCsPending_ = false;
    long double rs_ = 0.0L;
    long double cs_ = 0.0L;
    // The latest point record; the direct readings take the idle report's readings from it.
    PointRecord raw_{};
    bool latestHasGains_ = false;
    Tactivedata converter_;
    std::array<long double, 96> multiChannelValues_{};
    static_assert(std::tuple_size_v<decltype(multiChannelValues_)> >= kAcBlockBytes / 2,
                  "every word of the largest multi-electrode block has its value");
    long double multiChannelX_ = 0.0L;
    bool multiChannelRecord_ = false;
    // A result of this run could not be saved at its split: the journal keeps every result
    // from then on, and that result stays in memory past the memory limit.
    bool splitSaveFailed_ = false;
    bool twoValueRecord_ = false;
    long double harmonicMultiplier_ = 1.0L;
    double openCircuitPotential_ = 0;
    std::array<long double, 3> pendingPoint_{};
    TZtLine waveformLine_{32};

    // --- Bindings (not owned; set by Wire, WatchStatus and AttachSignalMonitor) ---
    TkxResultlist* resultList_ = nullptr;
    TD_result* currentLine_ = nullptr;  // the result being filled
    TEnvoptionfile* record_ = nullptr;
    Tdevice_conf* deviceConf_ = nullptr;
    Tdatacalc* dataCalc_ = nullptr;
    IMeasurementChannel* channel_ = nullptr;
    TZtContainer* signalContainer_ = nullptr;  // the signal monitor's, while it is open
    // After every processed record: the instrument status byte and the current range.
    std::function<void(std::uint8_t status, std::uint8_t range)> onStatus_;
};
