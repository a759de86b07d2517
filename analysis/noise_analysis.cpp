/*
 * Analyses a noise record whose columns are time, current and potential, by segment statistics in
 * time and by FFT or MEM spectra in frequency. SetData comes first: it copies the result into
 * record_, takes the sample interval from it and empties earlier output. Time analysis and
 * baseline work on record_, while the spectra start from source_, a second copy that ApplyBaseline
 * does not touch. Changes stay in these copies until Close writes current and potential back to
 * the result and stores the settings.
 */
#include "analysis/noise_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "numerics/fouriersmooth.h"
#include "numerics/k_analysis.h"
#include "numerics/k_arithm.h"
#include "parameters/g_database.h"
#include "platform/checked_math.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

// A radio group takes any item index and keeps it within -1 (none) .. the last item.
std::int32_t RadioItem(std::int32_t item, std::size_t items) {
    // With six items, 9 becomes 5 and -4 becomes -1.
    return std::clamp(item, -1, static_cast<std::int32_t>(items) - 1);
}

// Mean, population deviation and transient count of one column over rows first..last.
struct SegmentFigures {
    long double mean = 0.0L;
    long double sigma = 0.0L;
    std::int32_t transients = 0;
};

// Takes two passes, since deviations need the finished mean. Rows are 1-based and inclusive, and
// last must not lie before first, as the row count is the divisor. Samples 1, 1, 1 and 5 have mean
// 2 and squared deviations summing to 12, so sigma is the root of 3; a threshold of 2 finds one
// transient.
SegmentFigures FiguresOf(const TZtLine& record, std::int32_t column, std::int64_t first,
                         std::int64_t last, long double threshold) {
    const long double m = static_cast<long double>(last - first + 1);
    long double sum = 0.0L;
    for (std::int64_t k = first; k <= last; ++k)
        sum += record.Get(column, static_cast<std::int32_t>(k));
    SegmentFigures figures;
    figures.mean = CheckedValue(sum) / m;
    long double squares = 0.0L;
    bool inTransient = false;
    for (std::int64_t k = first; k <= last; ++k) {
        const long double deviation =
            record.Get(column, static_cast<std::int32_t>(k)) - figures.mean;
        squares += deviation * deviation;
        // A transient lasts as long as its samples stay beyond the threshold; it counts once.
        const bool beyond = std::fabs(deviation) > threshold;
        // The deviation's size is compared, so a swing straight from far above to far below the
        // mean is still one transient. The state starts afresh with each call, so a transient
        // across a segment border can count in both segments.
        if (beyond && !inTransient) ++figures.transients;
        inTransient = beyond;
    }
    figures.sigma = CheckedSqrt(CheckedValue(squares) / m);
    return figures;
}

// y := z - y in every row: log10 |E| - log10 |I|, the log10 of the noise impedance in ohm.
void ImpedanceOf(const TZtLine& spectrum, TZtLine& impedance) {
    impedance.Assign(spectrum);
    for (std::int32_t r = 1; r <= impedance.Count(); ++r)
        impedance.Put(2, r, impedance.Get(3, r) - impedance.Get(2, r));
}

}  // namespace

NoiseAnalysis::NoiseAnalysis(platform::IMessageSink& messages) : messages_(messages) {}

void NoiseAnalysis::SetData(TZtLine& result, Tmethodparameters* settings,
                            const GraphSetup& mainGraph) {
    // Only the pointer is kept, so the result has to stay alive until Close or RestoreRecord has
    // used it.
    result_ = &result;
    settings_ = settings;
    if (settings_) settings_->RebuildIndex();
    ShowSettings();
    ClearSpectra();
    ClearStatistics();
    baseline_.Clear();
    record_.Assign(result);

    timeGraph_ = mainGraph;
    timeGraph_.twinAxes = true;
    segmentGraph_ = GraphSetup{};
    segmentGraph_.title = "Inoise";
    segmentGraph_.x = {mainGraph.x.title, mainGraph.x.unit};
    segmentGraph_.y = {mainGraph.y.title, mainGraph.y.unit};

    // The first two rows set the interval for the whole record, which presumes even sampling. A
    // shorter record gets 0, which TimeAnalysis refuses.
    dt_ = result.Count() >= 2 ? result.Get(1, 2) - result.Get(1, 1) : 0.0L;
    source_.Assign(record_);
}

// Fills Controls from the set and is undone by StoreSettings. Without a set, Controls keep their
// present values.
void NoiseAnalysis::ShowSettings() {
    if (!settings_) return;
    Tmethodparameters& set = *settings_;
    Controls.segmentView =
        RadioItem(set.ParamByName("timetype").Working.IntValue, kNoiseSegmentViewNames.size());
    Controls.segmentSizeS = set.ParamByName("timesegment").Working.Value;
    Controls.analysisType =
        RadioItem(set.ParamByName("freqtype").Working.IntValue, kNoiseAnalysisTypeNames.size());
    Controls.memCoefficients = set.ParamByName("memcoef").Working.IntValue;
    Controls.windowType =
        RadioItem(set.ParamByName("freqwindow").Working.IntValue, kWindowTypeNames.size());
    Controls.subtractBaseline = set.ParamByName("freqbaseline").Working.Flag;
}

void NoiseAnalysis::StoreSettings() {
    if (!settings_) return;
    Tmethodparameters& set = *settings_;
    // Rounded before anything is written, so a count that does not fit changes nothing.
    const std::int32_t coefficients = platform::RoundToI32(Controls.memCoefficients);
    set.ParamByName("timetype").Working.IntValue = Controls.segmentView;
    set.ParamByName("timesegment").Working.Value = static_cast<double>(Controls.segmentSizeS);
    set.ParamByName("freqtype").Working.IntValue = Controls.analysisType;
    set.ParamByName("memcoef").Working.IntValue = coefficients;
    set.ParamByName("freqwindow").Working.IntValue = Controls.windowType;
    set.ParamByName("freqbaseline").Working.Flag = Controls.subtractBaseline;
}

void NoiseAnalysis::TimeAnalysis() {
    // The controls hold microamperes and millivolts, the record amperes and volts: 5 becomes 5E-6
    // A here and 0.005 V below.
    currentThreshold_ = Controls.currentThresholdUA / 1e6L;
    potentialThreshold_ = Controls.potentialThresholdMV / 1000.0L;
    // Written as a negated test so that a NaN interval is refused as well as a zero or negative
    // one.
    if (!(dt_ > 0.0L)) {
        ClearStatistics();
        messages_.ShowMessage(platform::MessageKind::Warning, kNoiseNoIntervalText);
        return;
    }
    // A segment size of 10 s at an interval of 0.5 s gives 20 points.
    const std::int64_t points = platform::Round(CheckedDivide(Controls.segmentSizeS, dt_));
    if (!SegmentStatistics(points)) return;

    struct View {
        const char* yTitle;  // none: the time graph's y or z title and unit
        const char* yUnit;
        const char* title;
    };
    // The order has to match the cases in FillSegmentView, because the same item number selects
    // the title here and the values there.
    static constexpr std::array<View, 6> kViews = {{{nullptr, nullptr, "Inoise"},
                                                    {nullptr, nullptr, "Enoise"},
                                                    {"Resistance", "Ohm", "Rp"},
                                                    {"Index", "", "Pitting index"},
                                                    {"Count/Segment", "", "#E transients"},
                                                    {"Count/Segment", "", "#I transients"}}};
    const std::int32_t item = Controls.segmentView;
    if (item < 0 || item >= static_cast<std::int32_t>(kViews.size())) return;
    const View& view = kViews[static_cast<std::size_t>(item)];
    if (item == 0)
        segmentGraph_.y = {timeGraph_.y.title, timeGraph_.y.unit};
    else if (item == 1)
        segmentGraph_.y = {timeGraph_.z.title, timeGraph_.z.unit};
    else
        segmentGraph_.y = {view.yTitle, view.yUnit};
    segmentGraph_.title = view.title;

    // A view value that cannot be worked out leaves the segment line empty: rows already
    // converted would otherwise stand beside rows still holding sigma I, under the view's axis.
    try {
        FillSegmentView(item);
    } catch (...) {
        segmentLine_.Clear();
        throw;
    }
}

// Rewrites only column 2 of the segment line and reads from the statistics lines, whose row s
// belongs to the same segment. Item 0 takes the default branch and shows sigma I.
void NoiseAnalysis::FillSegmentView(std::int32_t item) {
    for (std::int32_t s = 1; s <= segmentLine_.Count(); ++s) {
        const long double sigmaI = currentStatistics_.Get(2, s);
        const long double sigmaE = potentialStatistics_.Get(2, s);
        long double value = sigmaI;
        switch (item) {
            case 1:
                value = sigmaE;
                break;
            case 2:
                // The ratio of the two deviations is a resistance: 2E-3 V over 1E-6 A gives 2000
                // ohm.
                value = CheckedDivide(sigmaE, sigmaI);
                break;
            case 3:
                value = CheckedDivide(sigmaI, irms_);
                break;
            case 4:
                // Column 3 of both statistics lines holds the transient count.
                value = potentialStatistics_.Get(3, s);
                break;
            case 5:
                value = currentStatistics_.Get(3, s);
                break;
            default:
                break;
        }
        segmentLine_.Put(2, s, value);
    }
}

bool NoiseAnalysis::SegmentStatistics(std::int64_t pointsPerSegment) {
    // Cleared before the checks, so a refused segment size leaves no figures from an earlier run.
    ClearStatistics();
    const std::int64_t n = record_.Count();
    if (pointsPerSegment < 1) {
        messages_.ShowMessage(platform::MessageKind::Warning,
                              "A segment of " + platform::IntToStr(pointsPerSegment) +
                                  " samples gives no statistics: choose a segment size of at "
                                  "least half the sample interval (" +
                                  platform::FloatToStr(dt_) + " s)");
        return false;
    }
    // Integer division drops an incomplete last segment: 1050 samples at 100 per segment give 10
    // segments, and the last 50 samples enter neither the statistics nor irms_.
    const std::int64_t segments = n / pointsPerSegment;
    if (segments < 1) {
        messages_.ShowMessage(
            platform::MessageKind::Warning,
            "The record of " + platform::IntToStr(n) + " samples is shorter than one segment of " +
                platform::IntToStr(pointsPerSegment) + " samples: choose a smaller segment size");
        return false;
    }
    const std::int64_t used = segments * pointsPerSegment;
    long double squares = 0.0L;
    for (std::int64_t k = 1; k <= used; ++k) {
        const long double i = record_.Get(2, static_cast<std::int32_t>(k));
        // The mean is not subtracted, so irms_ contains the steady current as well as the noise.
        // It covers all segments together and is the divisor of the pitting index.
        squares += i * i;
    }
    irms_ = CheckedSqrt(CheckedValue(squares) / static_cast<long double>(used));

    for (std::int64_t s = 1; s <= segments; ++s) {
        const std::int64_t first = (s - 1) * pointsPerSegment + 1;
        const std::int64_t last = s * pointsPerSegment;
        const SegmentFigures current = FiguresOf(record_, 2, first, last, currentThreshold_);
        const SegmentFigures potential = FiguresOf(record_, 3, first, last, potentialThreshold_);
        currentStatistics_.Append(current.mean, current.sigma, current.transients);
        potentialStatistics_.Append(potential.mean, potential.sigma, potential.transients);
        // x is the segment's end counted from the start of the record, not its time column: 100
        // points at 0.5 s give 50, 100, 150.
        segmentLine_.Append(static_cast<long double>(last) * dt_, current.sigma, potential.sigma);
    }
    return true;
}

void NoiseAnalysis::CalculateSpectra() {
    ClearSpectra();
    // A fresh copy is taken for each run, because windowing and the FFT step both change
    // windowed_.
    windowed_.Assign(source_);
    WindowAndDetrend(Controls.windowType, Controls.subtractBaseline, windowed_);
    switch (Controls.analysisType) {
        case 0:
            FFTSpectra();
            break;
        case 1:
            MEMSpectra();
            break;
        case 2:
            // MEMS first: the FFT step overwrites the windowed current with the potential.
            MEMSpectra();
            FFTSpectra();
            break;
        // With no type chosen the spectra stay empty, as ClearSpectra left them.
        default:
            break;
    }
}

void NoiseAnalysis::FFTSpectra() {
    {
        TFFTtransform transform(windowed_, dt_, fftSpectrum_, work_);
        transform.ComputeSpectrum();
        // The full spectrum is copied before empty bins are left out, so only the drawn one loses
        // them.
        drawnFftSpectrum_.Assign(fftSpectrum_);
        transform.LeaveOutEmptyBins(drawnFftSpectrum_, 2);
    }
    // The potential moves into column 2, the column that the first transform took as its signal.
    // The current is gone from windowed_ afterwards.
    for (std::int32_t r = 1; r <= windowed_.Count(); ++r) windowed_.Put(2, r, windowed_.Get(3, r));
    {
        TFFTtransform transform(windowed_, dt_, potentialFftSpectrum_, work_);
        transform.ComputeSpectrum();
        for (std::int32_t r = 1; r <= potentialFftSpectrum_.Count(); ++r) {
            fftSpectrum_.Put(3, r, potentialFftSpectrum_.Get(2, r));
            drawnFftSpectrum_.Put(3, r, potentialFftSpectrum_.Get(2, r));
        }
        // Has to follow the loop, which would otherwise write the left-out values back into column
        // 3.
        transform.LeaveOutEmptyBins(drawnFftSpectrum_, 3);
    }
    ImpedanceOf(fftSpectrum_, fftImpedance_);
    ImpedanceOf(drawnFftSpectrum_, drawnFftImpedance_);
}

void NoiseAnalysis::MEMSpectra() {
    // A longer record is cut to its first kBurgMaxSamples samples.
    const std::int32_t rows = std::min(source_.Count(), kBurgMaxSamples);
    const std::int32_t poles = platform::RoundToI32(Controls.memCoefficients);
    memSpectrum_.Clear();
    drawnMemSpectrum_.Clear();
    // Current goes first because its pass appends the rows that the potential's pass only fills
    // in. Both get the same row count, so row j is the same frequency in each.
    MemSpectrumOf(2, rows, poles);
    MemSpectrumOf(3, rows, poles);
    ImpedanceOf(memSpectrum_, memImpedance_);
    ImpedanceOf(drawnMemSpectrum_, drawnMemImpedance_);
}

void NoiseAnalysis::MemSpectrumOf(std::int32_t column, std::int32_t rows, std::int32_t poles) {
    // Samples are stored from element 1, hence the extra element; element 0 stays 0.
    std::vector<double> samples(static_cast<std::size_t>(rows) + 1);
    for (std::int32_t r = 1; r <= rows; ++r)
        samples[static_cast<std::size_t>(r)] = static_cast<double>(windowed_.Get(column, r));
    // The clamp keeps a negative pole count from turning into a huge vector size.
    std::vector<long double> d(static_cast<std::size_t>(std::max(poles, 0)) + 1);
    long double pm = 0.0L;
    BurgCoefficients(samples, rows, poles, pm, d);
    const std::int32_t half = rows / 2;
    for (std::int32_t j = 1; j <= half; ++j) {
        // Frequency as a fraction of the sampling rate, ending at one half. With 1000 rows it runs
        // from 0.001 to 0.5, which at an interval of 0.5 s is 0.002 to 1 Hz. Fewer than two rows
        // give no points.
        const long double fdt = 0.5L * j / half;
        // The model yields a power; its root is the amplitude whose logarithm is stored.
        // Amplitudes not above the smallest one are stored as 0, which keeps log10 away from zero.
        const long double amplitude = CheckedSqrt(MemPowerAt(d, poles, pm, fdt));
        const long double shown =
            amplitude > kSmallestSpectrumAmplitude ? std::log10(amplitude) : 0.0L;
        const long double drawn = DrawnSpectrumValue(amplitude, shown);
        if (column == 2) {
            const long double f = CheckedDivide(fdt, dt_);
            memSpectrum_.Append(f, shown, 0.0L);
            drawnMemSpectrum_.Append(f, drawn, 0.0L);
        } else {
            memSpectrum_.Put(column, j, shown);
            drawnMemSpectrum_.Put(column, j, drawn);
        }
    }
}

void NoiseAnalysis::ShowBaselineTab() { Controls.baselineOrder = 0; }

// A baseline that was calculated but not applied is discarded; record_ is left alone.
void NoiseAnalysis::LeaveBaselineTab() { baseline_.Clear(); }

void NoiseAnalysis::SetBaselineOrder(std::int32_t item) {
    Controls.baselineOrder = item;
    CalculateBaseline();
}

void NoiseAnalysis::CalculateBaseline() {
    const std::int32_t n = record_.Count();
    if (n < 2) return;
    baseline_.Clear();
    // Item 0 asks for two terms and item 3 for five, but never for more terms than there are rows.
    const std::int32_t terms = std::min(Controls.baselineOrder + 2, n);
    const std::vector<long double> t = ColumnValues(record_, 1);
    std::vector<long double> currentFit;
    std::vector<long double> potentialFit;
    long double r = 0.0L;
    PolyFit(t, ColumnValues(record_, 2), currentFit, r, n, terms);
    PolyFit(t, ColumnValues(record_, 3), potentialFit, r, n, terms);
    for (std::int32_t i = 1; i <= n; ++i) {
        const long double ti = t[static_cast<std::size_t>(i - 1)];
        baseline_.Append(ti, CheckedValue(PolynomialValue(currentFit, ti)),
                         CheckedValue(PolynomialValue(potentialFit, ti)));
    }
}

void NoiseAnalysis::ApplyBaseline() {
    // The counts differ when no baseline was calculated or when its calculation broke off partway,
    // and then nothing is subtracted.
    if (baseline_.Count() != record_.Count()) return;
    for (std::int32_t r = 1; r <= record_.Count(); ++r) {
        record_.Put(2, r, record_.Get(2, r) - baseline_.Get(2, r));
        record_.Put(3, r, record_.Get(3, r) - baseline_.Get(3, r));
    }
    // Emptied so that a second call cannot subtract the same baseline again.
    baseline_.Clear();
}

void NoiseAnalysis::RestoreRecord() {
    // Undoes applied baselines, since the result keeps its original values until Close.
    if (result_) record_.Assign(*result_);
}

void NoiseAnalysis::Close() {
    if (result_) {
        // Writes back row by row, so the result must still have the rows it had in SetData. Times
        // are left out because the analysis does not change them.
        for (std::int32_t r = 1; r <= record_.Count(); ++r) {
            result_->Put(2, r, record_.Get(2, r));
            result_->Put(3, r, record_.Get(3, r));
        }
    }
    StoreSettings();
}

GraphSetup NoiseAnalysis::SpectrumGraph(bool splitGraphs) {
    GraphSetup graph;
    graph.title = "Noise power spectra";
    // Column 1 holds plain frequency and needs the axis transform; y and z already hold
    // logarithms, so their axes get none.
    graph.x = {"10log(frequency) /Hz", "", ttransform::_log10};
    graph.y = {"10log|In|  /A", ""};
    graph.z = {"10log|En|  /V", ""};
    graph.twinAxes = splitGraphs;
    return graph;
}

GraphSetup NoiseAnalysis::ImpedanceGraph() {
    GraphSetup graph;
    graph.title = "Noise impedance";
    graph.x = {"10log(frequency) /Hz", "", ttransform::_log10};
    graph.y = {"10log|Rp|  /ohm", ""};
    return graph;
}

void NoiseAnalysis::ClearStatistics() {
    irms_ = 0.0L;
    currentStatistics_.Clear();
    potentialStatistics_.Clear();
    segmentLine_.Clear();
}

// Empties the spectra of both methods, so after a run of one type the other's lines are empty
// instead of showing an earlier result.
void NoiseAnalysis::ClearSpectra() {
    fftSpectrum_.Clear();
    potentialFftSpectrum_.Clear();
    fftImpedance_.Clear();
    memSpectrum_.Clear();
    memImpedance_.Clear();
    drawnFftSpectrum_.Clear();
    drawnFftImpedance_.Clear();
    drawnMemSpectrum_.Clear();
    drawnMemImpedance_.Clear();
}
