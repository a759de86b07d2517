#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/graph_setup.h"
#include "graph/z_data.h"

class Tmethodparameters;
namespace platform {
class IMessageSink;
}

// The electrochemical noise analysis of one record (column 1 time in s, column 2 current noise
// I in A, column 3 potential noise E in V, sampled at a constant interval): segment statistics
// with noise resistance, pitting index and transient counts in the time domain, FFT and
// maximum-entropy (MEMS) amplitude spectra with the noise impedance, and a polynomial baseline
// that is subtracted from the record and written back into the result when the window closes.
// The noise window owns one instance, shows its lines and copies its graph setups. GUI thread.

// Captions of the segment views 0..5 ("Segment analysis").
inline constexpr std::array<const char*, 6> kNoiseSegmentViewNames = {
    "Inoise St.dev", "Enoise St.dev", "Rp", "Pitting index", "E transients", "I transients"};
// Captions of the analysis types 0..2 ("Analysis type").
inline constexpr std::array<const char*, 3> kNoiseAnalysisTypeNames = {"FFT", "MEMS", "FFT + MEMS"};
// Captions of the baseline orders 0..8: "1st order" .. "9th order".
inline constexpr std::array<const char*, 9> kNoiseBaselineOrderNames = {
    "1st order", "2nd order", "3rd order", "4th order", "5th order",
    "6th order", "7th order", "8th order", "9th order"};

inline constexpr const char* kNoiseNoIntervalText =
    "The record has no positive sample interval (the time of sample 2 must exceed that of "
    "sample 1): no segment statistics";

// What the window's controls hold. Radio-group items are 0-based, -1 for none chosen.
struct NoiseControls {
    std::int32_t segmentView = 0;             // "Segment analysis" item 0..5
    long double segmentSizeS = 10.0L;         // "Segment size" (s)
    long double currentThresholdUA = 0.1L;    // "Thresholds" I (uA)
    long double potentialThresholdMV = 1.0L;  // "Thresholds" E (mV)
    std::int32_t analysisType = 0;            // "Analysis type" item 0..2
    long double memCoefficients = 10.0L;      // "MEMS coefficients"
    std::int32_t windowType = 0;              // "Window function" item 0..5
    bool subtractBaseline = false;            // "Subract baseline"
    std::int32_t baselineOrder = 0;           // 0 "1st order" .. 8 "9th order"
};

class NoiseAnalysis {
public:
    explicit NoiseAnalysis(platform::IMessageSink& messages);
    NoiseAnalysis(const NoiseAnalysis&) = delete;
    NoiseAnalysis& operator=(const NoiseAnalysis&) = delete;

    NoiseControls Controls;

    // Binds the result's curve and its "ECN" settings set (both not owned, both outlive the
    // analysis or the next SetData; settings may be null), shows the settings, copies the curve
    // into the record and into the spectra's source, takes the sample interval from the first
    // two times (0 for a record of fewer than two samples) and the graph titles from the main
    // result graph, and clears every computed line.
    void SetData(TZtLine& result, Tmethodparameters* settings, const GraphSetup& mainGraph);
    // Settings set -> Controls; radio-group items outside their group are limited to -1 (none)
    // or the last item, as a radio group does. Nothing without a set.
    void ShowSettings();
    // Controls -> settings set: items as integers, the segment size as float, the MEMS
    // coefficient count rounded half to even, the check box as Boolean. The set's limits are not
    // applied (the controls have their own). Nothing without a set.
    void StoreSettings();

    // "calculate" of the time tab: thresholds from the controls (uA and mV to A and V), points
    // per segment = segment size / sample interval rounded half to even, SegmentStatistics, then
    // column 2 of the segment line and the segment graph's y axis by the segment view. Without a
    // positive sample interval it says so and computes nothing. A view that divides by a zero
    // deviation or Irms throws EMathError after the statistics are in place.
    void TimeAnalysis();
    // Statistics of the complete segments of pointsPerSegment samples of the record (samples
    // after the last complete segment take no part, Irms included). Segment s (1-based) gives
    // row s of the current and potential statistics lines (mean, population standard deviation,
    // number of transients: runs of consecutive samples whose distance from the segment mean
    // exceeds the threshold) and row s of the segment line (time at the end of the segment,
    // sigma I, sigma E). Zero points per segment or a record shorter than one segment clears
    // them all, says so through the message sink and returns false.
    bool SegmentStatistics(std::int64_t pointsPerSegment);

    // "calculate" of the frequency tab: windows and optionally detrends a copy of the record as
    // it was at SetData (the baseline tab does not reach the spectra), then computes the FFT
    // spectra, the MEMS spectra or both (MEMS first) by the analysis type. Every spectrum line
    // is cleared first. Throws EMathError for a zero sample interval and platform::RangeError
    // for a window type outside 0..5 or more than 1000 MEMS coefficients.
    void CalculateSpectra();
    // FFT spectra of the windowed record: per frequency row x = frequency (Hz), y = log10 of
    // the current amplitude, z = log10 of the potential amplitude (as the Fourier transform
    // object scales them); the impedance line holds y = z - y. Overwrites the windowed
    // record's current with its potential.
    void FFTSpectra();
    // MEMS spectra of the first 128001 samples of the windowed record, with the MEMS coefficient
    // count rounded half to even: n samples give n div 2 rows at f_j = j / (n div 2) times the
    // Nyquist frequency, y and z = log10 of the square root of the maximum-entropy power of
    // current and potential (0 where that root is 1e-20 or less, as in the FFT spectrum); the
    // impedance line holds y = z - y.
    void MEMSpectra();
    // Both spectrum computations also fill the lines the graphs draw (DrawnFftSpectrum and its
    // kin): the rows of the tables, where a bin without amplitude has no value (NaN) instead of
    // the table's 0, which would read as 1 A or 1 V; the impedance has none where either
    // spectrum has none. The graphs break the line there and leave the bin out of the scale.

    // Showing the baseline tab selects "1st order"; leaving it drops the baseline.
    void ShowBaselineTab();
    void LeaveBaselineTab();
    // Choosing an order recalculates the baseline.
    void SetBaselineOrder(std::int32_t item);
    // "Calculate": polynomials of order item + 1 (at most as many terms as samples) through
    // current and potential against time, evaluated at every sample into the baseline line.
    // Nothing for fewer than two samples. The errors of PolyFit pass to the caller; the
    // baseline line is then empty and the record unchanged.
    void CalculateBaseline();
    // "Apply": subtracts the baseline from current and potential of the record and drops it;
    // nothing unless the baseline has as many rows as the record. Steps accumulate.
    void ApplyBaseline();
    // "Restore": the record := a fresh copy of the result's curve.
    void RestoreRecord();

    // What the window does when it closes: columns 2 and 3 of every row of the record are
    // written into the same rows of the result, then StoreSettings.
    void Close();

    long double SampleInterval() const { return dt_; }
    long double Irms() const { return irms_; }
    long double CurrentThreshold() const { return currentThreshold_; }
    long double PotentialThreshold() const { return potentialThreshold_; }
    // The record (time, I, E) as the time and baseline tabs see it, and its baseline.
    const TZtLine& Record() const { return record_; }
    const TZtLine& Baseline() const { return baseline_; }
    // Rows (mean, standard deviation, transient count) per segment.
    const TZtLine& CurrentStatistics() const { return currentStatistics_; }
    const TZtLine& PotentialStatistics() const { return potentialStatistics_; }
    // Rows (end time of the segment, value of the segment view, sigma E) per segment.
    const TZtLine& SegmentLine() const { return segmentLine_; }
    const TZtLine& FftSpectrum() const { return fftSpectrum_; }
    const TZtLine& FftImpedance() const { return fftImpedance_; }
    const TZtLine& MemSpectrum() const { return memSpectrum_; }
    const TZtLine& MemImpedance() const { return memImpedance_; }
    const TZtLine& DrawnFftSpectrum() const { return drawnFftSpectrum_; }
    const TZtLine& DrawnFftImpedance() const { return drawnFftImpedance_; }
    const TZtLine& DrawnMemSpectrum() const { return drawnMemSpectrum_; }
    const TZtLine& DrawnMemImpedance() const { return drawnMemImpedance_; }
    // The record as windowed for the spectra (after FFTSpectra its column 2 holds E).
    const TZtLine& WindowedRecord() const { return windowed_; }

    // Graphs of the time and baseline tabs: the main graph's titles on twin axes.
    const GraphSetup& TimeGraph() const { return timeGraph_; }
    // The segment graph, titled by the last time analysis.
    const GraphSetup& SegmentGraph() const { return segmentGraph_; }
    // The spectrum graph: current on the left axis and potential on the right while "split
    // EIgraphs" is down (as it starts), the single-axis form of the twin-axis style when up.
    static GraphSetup SpectrumGraph(bool splitGraphs = true);
    static GraphSetup ImpedanceGraph();

private:
    // Column 2 of the segment line from the statistics, as view `item` shows it.
    void FillSegmentView(std::int32_t item);
    void ClearStatistics();
    void ClearSpectra();
    void MemSpectrumOf(std::int32_t column, std::int32_t rows, std::int32_t poles);

    platform::IMessageSink& messages_;
    TZtLine* result_ = nullptr;              // not owned
    Tmethodparameters* settings_ = nullptr;  // not owned
    long double dt_ = 0.0L;
    long double irms_ = 0.0L;
    long double currentThreshold_ = 0.0L;
    long double potentialThreshold_ = 0.0L;
    TZtLine record_{100};
    TZtLine baseline_{100};
    TZtLine source_{100};  // the record as at SetData, for the spectra
    TZtLine windowed_{100};
    TZtLine work_{100};
    TZtLine currentStatistics_{100};
    TZtLine potentialStatistics_{100};
    TZtLine segmentLine_{100};
    TZtLine fftSpectrum_;
    TZtLine potentialFftSpectrum_;
    TZtLine fftImpedance_;
    TZtLine memSpectrum_;
    TZtLine memImpedance_;
    TZtLine drawnFftSpectrum_;
    TZtLine drawnFftImpedance_;
    TZtLine drawnMemSpectrum_;
    TZtLine drawnMemImpedance_;
    GraphSetup timeGraph_;
    GraphSetup segmentGraph_;
};
