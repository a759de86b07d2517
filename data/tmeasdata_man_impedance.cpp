/*
 * Turns a block of up to 32 summed current and potential samples into one impedance point, and
 * later re-reads the stored records to show or recompute points differently. A block is checked,
 * scaled to amperes and volts, projected onto sine and cosine, rotated for display, corrected and
 * set as the pending point, in that order, because each step reads what the one before left in the
 * work struct and in waveformLine_. That line ends up as the record: samples in columns 2 and 3,
 * 31 computed values in column 1. The display and recalculation methods walk such records and
 * rewrite only the columns of the result, so the impedance as first computed can be brought back
 * from the record.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "numerics/fouriersmooth.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "platform/phase_degrees.h"
#include "platform/rounding.h"

namespace {

namespace layout = envoption_layout;

constexpr long double kFullTurn = 2 * std::numbers::pi_v<long double>;
// Sizes the sine tables and the rows of waveformLine_; it must stay at 31 or more, since
// WriteImpedanceRecord puts 31 values into column 1.
constexpr std::size_t kSamples = 32;
constexpr std::uint8_t kHighestGainExponent = 15;
constexpr std::int32_t kMaxFrequencies = 255;
// Multi-sine blocks below this fundamental carry five harmonics.
constexpr long double kMultiSineLimitHz = 91.0L;
// Full-scale potential of the potential input at gain 1, by model.
constexpr long double kBrisanePotentialSpan = 4.392L;
constexpr long double kPotentialSpan = 10.89L;
// From this firmware on the instrument sums the shorted-gain stage into the samples.
constexpr std::uint16_t kShortedGainFirmware = 166;
// Record lengths outside these two limits leave the outputs of ComputeHarmonicRatios untouched.
constexpr std::int32_t kMinHarmonicRows = 32;
constexpr std::int32_t kMaxHarmonicRows = 16384;

// sin and cos of 2 pi k / 32.
struct SineTables {
    std::array<long double, kSamples> sine{};
    std::array<long double, kSamples> cosine{};
    SineTables() {
        for (std::size_t k = 0; k < kSamples; ++k) {
            sine[k] = std::sin(kFullTurn * k / kSamples);
            cosine[k] = std::cos(kFullTurn * k / kSamples);
        }
    }
};

// The tables are built once, on the first call, and shared read-only afterwards.
const SineTables& Tables() {
    static const SineTables tables;
    return tables;
}

long double PointModulus(TComplex z) { return std::sqrt(z.Re * z.Re + z.Im * z.Im); }

// A power of two shares no bit with its predecessor: 32 & 31 is 0, while 48 & 47 is 32. The first
// test keeps 0 and negative counts out.
bool IsPowerOfTwo(std::int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Modulus of bin `bin` (1-based: bin 1 is the mean) of a column by a direct sum over rows.
long double BinModulus(const TZtLine& line, std::int32_t column, std::int32_t bin,
                       long double scale) {
    // The sum is periodic in m, so the product of row and bin can be reduced modulo m: with m =
    // 48, 47 * 3 = 141 becomes 45. The 64-bit product keeps a large bin number from overflowing.
    const std::int32_t m = line.Count();
    long double re = 0.0L;
    long double im = 0.0L;
    for (std::int32_t j = 1; j <= m; ++j) {
        // Reduce the product first, so that long records keep the angle exact.
        const long double angle =
            kFullTurn *
            static_cast<long double>((static_cast<std::int64_t>(j - 1) * (bin - 1)) % m) / m;
        const long double v = line.Get(column, j) / scale;
        re += v * std::cos(angle);
        im += v * std::sin(angle);
    }
    return std::sqrt(re * re + im * im);
}

// A harmonic over the fundamental; 0 for a signal without one (a potential that stayed at 0)
// rather than a NaN in the result.
long double RatioToFundamental(long double harmonic, long double fundamental) {
    return fundamental != 0 ? harmonic / fundamental : 0.0L;
}

}  // namespace

// Works on the raw sums of one channel, 0 for current and 1 for potential; both outputs are
// ratios, so neither the number of acquisitions nor the gain matters. contentRatio is the size of
// the first two harmonics against the whole deviation from the mean, thirdRatio the third harmonic
// over the first.
void Tmeasdata_man::ComputeSpectrum(std::int32_t channel, long double& contentRatio,
                                    long double& thirdRatio) const {
    const SineTables& t = Tables();
    const std::size_t n = std::min<std::size_t>(impedanceBlock_.pairCount, kSamples);
    // Zero-filled, so a block with fewer than 32 samples is padded with zeros, and the mean and
    // the harmonics below still count 32 places.
    std::array<long double, kSamples> s{};
    long double sum = 0.0L;
    for (std::size_t k = 0; k < n; ++k) {
        s[k] = impedanceBlock_.pairs[k][static_cast<std::size_t>(channel)];
        sum += s[k];
    }
    long double a1 = 0, b1 = 0, a2 = 0, b2 = 0, a3 = 0, b3 = 0, spread = 0;
    for (std::size_t k = 0; k < kSamples; ++k) {
        a1 += s[k] * t.sine[k];
        b1 += s[k] * t.cosine[k];
        // The harmonics reuse the one table by stepping through it faster; the modulo wraps the
        // index, so for k = 20 the second harmonic reads entry 40 % 32 = 8.
        a2 += s[k] * t.sine[(2 * k) % kSamples];
        b2 += s[k] * t.cosine[(2 * k) % kSamples];
        a3 += s[k] * t.sine[(3 * k) % kSamples];
        b3 += s[k] * t.cosine[(3 * k) % kSamples];
        const long double d = s[k] - sum / kSamples;
        spread += d * d;
    }
    // Dividing by 16, half the samples, makes r the amplitude of a pure sine. With amplitude A the
    // spread is 16 A², r is A, the first-harmonic sum is 16 A, and contentRatio comes out as 2 *
    // (16 A / 32) / A = 1. A flat signal has r = 0 and gets 0 instead of a division by zero.
    const long double r = std::sqrt(spread / 16);
    const long double first = std::sqrt(a1 * a1 + b1 * b1);
    const long double q = kSamples;
    contentRatio = r != 0.0L ? 2 *
                                   std::sqrt((a1 / q) * (a1 / q) + (b1 / q) * (b1 / q) +
                                             (a2 / q) * (a2 / q) + (b2 / q) * (b2 / q)) /
                                   r
                             : 0.0L;
    thirdRatio = RatioToFundamental(std::sqrt(a3 * a3 + b3 * b3), first);
}

// Returns an empty text for a usable block, otherwise the message for the status line.
// AddImpedancePoint calls it before touching the waveform, and the later steps rely on it for
// their divisors and array bounds.
std::string Tmeasdata_man::ImpedanceBlockProblem() const {
    const Record7Area& block = impedanceBlock_;
    if (block.pairCount == 0 || block.pairCount > kSamples)
        return "impedance block with " + platform::IntToStr(block.pairCount) + " samples skipped";
    if (block.word2 == 0) return "impedance block without summed acquisitions skipped";
    // Written as a negated comparison so that a NaN period is refused along with zero and negative
    // ones; the frequency is later computed by dividing by it.
    if (!(block.periodS > 0.0L)) return "impedance block without a sample period skipped";
    if (raw_.currentGain > kHighestGainExponent || raw_.secondGain > kHighestGainExponent)
        return "impedance block with gain exponent " +
               platform::IntToStr(std::max(raw_.currentGain, raw_.secondGain)) + " skipped";
    // In this sweep kind the frequency is looked up by point number, so a point past 255 would
    // have none.
    if (sweepKind_ == 0 && CurrentLinePointCount() + 1 > kMaxFrequencies)
        return "impedance point " + platform::IntToStr(CurrentLinePointCount() + 1) +
               " has no frequency (at most 255) and was skipped";
    return {};
}

// Shared by the live path and RecalculateImpedance; the mask selects which corrections run. The
// phasors are passed by value, so the caller's copies stay uncorrected. Returns false, with z
// untouched, when the current is zero.
bool Tmeasdata_man::CorrectedImpedance(std::uint16_t mask, std::uint8_t range,
                                       std::uint8_t currentGain, std::uint8_t potentialGain,
                                       std::uint8_t detector, std::uint8_t filter, long double f,
                                       TComplex current, TComplex potential, TComplex& z) const {
    if (dataCalc_ != nullptr) {
        // Gain and phase corrections belong to each signal separately, so they must come before
        // the division; the remaining ones act on the impedance.
        if (I_config::UseCorrection0(mask)) dataCalc_->CorrectGainPhaseX(currentGain, f, current);
        if (I_config::UseCorrection1(mask))
            dataCalc_->CorrectGainPhaseY(potentialGain, f, potential);
    }
    if (current.Re == 0.0L && current.Im == 0.0L) return false;
    const TComplex ratio = CDiv(potential, current);
    // The phasors are summed with +sin, which gives the conjugate of the usual phasor. Negating
    // the imaginary part of the ratio undoes that, so a capacitor gets a negative imaginary part.
    z = {ratio.Re, -ratio.Im};
    if (dataCalc_ == nullptr) return true;
    // The range polynomial takes the place of corrections 8, 10 and 9 together. Only when it is
    // not selected, or reports that it did not apply, do the single ones run; doing both would
    // correct twice.
    bool rangeFit = false;
    if (I_config::UseCorrection8to10(mask))
        rangeFit = dataCalc_->CorrectRangePolynomial(range, f, z);
    if (!rangeFit) {
        if (I_config::UseCorrection8(mask)) dataCalc_->CorrectCfb(range, f, z);
        if (I_config::UseCorrection10(mask)) dataCalc_->CorrectC10(range, f, z);
        if (I_config::UseCorrection9(mask)) dataCalc_->CorrectCel(f, z);
    }
    if (I_config::UseCorrection12(mask)) dataCalc_->CorrectCp(f, z);
    if (I_config::UseCorrection11(mask)) dataCalc_->CorrectLs(range, f, z);
    // The filter byte carries two settings: the low three bits for the low-pass and bits 3 and 4
    // for the high-pass, the latter passed on unshifted.
    if (I_config::UseCorrection2(mask))
        dataCalc_->CorrectLowPass(detector, static_cast<std::uint8_t>(filter & 7), f, z);
    if (I_config::UseCorrection3(mask))
        dataCalc_->CorrectHighPass(static_cast<std::uint8_t>(filter & 0x18), f, z);
    return true;
}

// The settings of one impedance block and what AddImpedancePoint works out of it, step by step.
struct Tmeasdata_man::ImpedanceWork {
    // From 1 to 32, as ImpedanceBlockProblem has checked.
    std::int32_t n = 0;  // samples in the block
    std::uint8_t range = 0;
    std::uint8_t currentGain = 0;
    std::uint8_t potentialGain = 0;
    std::uint8_t detector = 0;
    std::uint8_t filter = 0;
    bool mixedMode = false;
    // What 100 % of the shown current and potential waveforms stand for (A, V).
    long double currentScale = 1;
    long double potentialScale = 1;
    // First derived from the sample period; in sweep kind 0 AlignImpedanceWaveform replaces it
    // with the configured frequency.
    long double f = 0;  // Hz
    long double contentRatio = 0;
    long double thirdRatio = 0;
    // The fundamental's and the third harmonic's phasors of the current and the potential.
    TComplex current{0, 0};
    TComplex potential{0, 0};
    TComplex current3{0, 0};
    TComplex potential3{0, 0};
    // The fundamentals before any correction.
    TComplex rawCurrent{0, 0};
    TComplex rawPotential{0, 0};
    TComplex z{0, 0};
    // Fundamental of the potential over the third harmonic of the current; stays 0 when that
    // harmonic is zero.
    TComplex z3{0, 0};
};

// Skipped blocks leave a status text and store no point, though raw_ already holds their header.
// The order of the steps matters: the phasor sum needs the samples in amperes and volts and turns
// them into percent, the alignment needs the potential phasor, and the impedance needs the
// frequency and the phasors that the alignment settles.
void Tmeasdata_man::AddImpedancePoint(const PointRecord& impedanceRecord) {
    raw_ = impedanceRecord;
    latestHasGains_ = true;
    List();  // without a result list nothing changes
    const std::string problem = ImpedanceBlockProblem();
    if (!problem.empty()) {
        SetStatusText(5, problem);
        return;
    }
    ImpedanceWork w;
    w.n = impedanceBlock_.pairCount;
    w.range = raw_.currentRange > 13 ? 13 : raw_.currentRange;
    w.currentGain = raw_.currentGain;
    w.potentialGain = raw_.secondGain;
    w.detector = raw_.secondRange;
    w.filter = raw_.filter;
    w.mixedMode = sweepKind_ == 4;
    // Taken from the number of stored points each time rather than incremented, so a skipped block
    // does not shift the numbering.
    pointCounter_ = CurrentLinePointCount() + 1;

    LoadImpedanceSamples(w);
    // Looks at the potential under current control and at the current otherwise.
    ComputeSpectrum(currentControl_ ? 1 : 0, w.contentRatio, w.thirdRatio);
    SumImpedancePhasors(w);
    AlignImpedanceWaveform(w);
    if (!ComputeImpedance(w)) {
        SetStatusText(5, "impedance block without current skipped");
        return;
    }
    SetImpedancePendingPoint(w);

    const bool active = channel_ != nullptr && channel_->IsCurrentChannel();
    // The waveform is handed over here, while column 1 holds the position in the block and the
    // others percent; WriteImpedanceRecord then changes waveformLine_ in place.
    if (signalContainer_ != nullptr && active) {
        signalContainer_->Clear();
        signalContainer_->AssignLine(1, waveformLine_, false);
        changes_.signalACMode = true;
        changes_.signalFrequency = w.f;
        changes_.signalViewDue = true;
    }
    WriteImpedanceRecord(w);
    // In mixed mode no point is stored here: the values wait in rs_ and cs_ with rsCsPending_ set.
    if (!w.mixedMode) StorePointAndNotify();
    if (active) {
        changes_.signalLabels = ImpedanceSignalLabels(w);
        MainStatusText(3, "f = " + platform::FormatFloat("0.#####", w.f) + " Hz");
        if (onStatus_) onStatus_(raw_.status, raw_.currentRange);
    }
}

void Tmeasdata_man::LoadImpedanceSamples(ImpedanceWork& w) {
    const Record7Area& block = impedanceBlock_;
    const long double divisor = block.word2;
    // The line always gets 32 rows, whatever the block holds, so that the 31 values of the record
    // fit; rows beyond the block's samples stay zero.
    waveformLine_.SetCount(0);
    for (std::int32_t row = 1; row <= static_cast<std::int32_t>(kSamples); ++row)
        waveformLine_.Append(0, 0, 0);
    const long double gainScale =
        deviceConf_ != nullptr && w.mixedMode
            ? deviceConf_->ScaleByGain(static_cast<std::uint8_t>(potentialRange_), 1.0L)
            : 1.0L;
    for (std::int32_t k = 0; k < w.n; ++k) {
        const auto& pair = block.pairs[static_cast<std::size_t>(k)];
        long double i = 0.0L;
        long double e = 0.0L;
        // Without dataCalc_ the samples stay 0, the current phasor is then zero, and the block is
        // skipped by ComputeImpedance.
        if (dataCalc_ != nullptr) {
            // Each sample is a sum over word2 acquisitions, so the division gives the mean that
            // the conversion expects.
            i = dataCalc_->MeanToCurrent(w.range, w.currentGain, pair[0] / divisor);
            e = w.mixedMode ? dataCalc_->MeanToPotential(0, pair[1] / divisor) * gainScale
                            : dataCalc_->MeanToPotential(w.potentialGain, pair[1] / divisor);
        }
        // Position within the block, from 0 up to but not including 1; WriteImpedanceRecord later
        // overwrites it.
        waveformLine_.Put(1, k + 1, static_cast<long double>(k) / w.n);
        waveformLine_.Put(2, k + 1, i);
        waveformLine_.Put(3, k + 1, e);
    }
}

// Projects the samples onto cosine and sine of the fundamental and the third harmonic. The sums
// are not normalized: a sine of amplitude A gives a modulus of n * A / 2, which is why readers
// multiply by 2 / n.
void Tmeasdata_man::SumImpedancePhasors(ImpedanceWork& w) {
    // Read through a const view: the writable flags would count as a change of the record.
    const TEnvoptionfile* instrument = record_;
    const bool brisane =
        instrument != nullptr && (instrument->Flags().IsBrisane || instrument->Flags().IsMirlo);
    const long double span = brisane ? kBrisanePotentialSpan : kPotentialSpan;
    w.currentScale = 4 * I_config::CurrentRangeFullScale(w.range) / GainStageFactor(w.currentGain);
    w.potentialScale =
        w.mixedMode && deviceConf_ != nullptr
            ? deviceConf_->ScaleByGain(static_cast<std::uint8_t>(potentialRange_), span)
            : span / GainStageFactor(w.potentialGain);

    const std::int32_t n = w.n;
    // The block spans n sample periods: 32 samples 1 ms apart give 1 / 0.032 = 31.25 Hz. The
    // multi-sine choice below uses this value, before any configured frequency replaces it.
    w.f = 1 / (n * impedanceBlock_.periodS);
    const bool multiSine = multiSine_ && w.f < kMultiSineLimitHz;
    for (std::int32_t k = 0; k < n; ++k) {
        long double phi = kFullTurn * k / n;
        if (configBit2_) phi *= 2;
        // The current can be analysed at twice the phase of the potential, hence two angles; the
        // multi-sine factor applies to both.
        long double phiC = secondHarmonic_ ? 2 * phi : phi;
        if (multiSine) {
            phi *= harmonicMultiplier_;
            phiC *= harmonicMultiplier_;
        }
        const long double i = waveformLine_.Get(2, k + 1);
        const long double e = waveformLine_.Get(3, k + 1);
        w.current.Re += i * std::cos(phiC);
        w.current.Im += i * std::sin(phiC);
        w.current3.Re += i * std::cos(3 * phiC);
        w.current3.Im += i * std::sin(3 * phiC);
        w.potential.Re += e * std::cos(phi);
        w.potential.Im += e * std::sin(phi);
        w.potential3.Re += e * std::cos(3 * phi);
        w.potential3.Im += e * std::sin(3 * phi);
        // The rows become percent of scale only after i and e have gone into the sums.
        waveformLine_.Put(2, k + 1, i * 100 / w.currentScale);
        waveformLine_.Put(3, k + 1, e * 100 / w.potentialScale);
    }
}

// Rotates the shown samples, divides out the shorted-gain stage and settles the frequency. The
// rotation moves only the shown waveform; the phasors keep their original phase.
void Tmeasdata_man::AlignImpedanceWaveform(ImpedanceWork& w) {
    const std::int32_t n = w.n;
    // Start the shown waveforms at the first upward zero crossing of the potential.
    const auto g = [&](std::int32_t j) {
        return w.potential.Re * std::cos(kFullTurn * j / n) +
               w.potential.Im * std::sin(kFullTurn * j / n);
    };
    // Walks past the positive part and then the negative part of the fundamental, so j stops at
    // the first positive value after a negative one. If there is none before 32, the shift is 0: a
    // block that is already a sine from zero runs to the end and is left as it is.
    std::int32_t j = 1;
    while (g(j) >= 0 && j < static_cast<std::int32_t>(kSamples)) ++j;
    while (g(j) <= 0 && j < static_cast<std::int32_t>(kSamples)) ++j;
    const std::int32_t shift = j >= static_cast<std::int32_t>(kSamples) ? 0 : j % n;
    const long double shortedX =
        record_ != nullptr ? record_->Get(layout::kInputChannelX.shortedGain) : 1.0L;
    const long double shortedY =
        record_ != nullptr ? record_->Get(layout::kInputChannelY.shortedGain) : 1.0L;
    // Detector bit 0 marks the current input and bit 1 the potential input. A factor of 0 counts
    // as no shorted stage, which keeps the divisions below from dividing by zero.
    const bool shortX = (w.detector & 1) != 0 && shortedX != 0.0L;
    const bool shortY = (w.detector & 2) != 0 && shortedY != 0.0L;
    // Separate buffers are needed because rotating in place would overwrite rows still to be read.
    std::array<long double, kSamples> rotatedI{};
    std::array<long double, kSamples> rotatedE{};
    for (std::int32_t k = 0; k < n; ++k) {
        // Wraps within the block's n samples: with n = 32 and shift 25, k = 0 reads row 26 and k =
        // 7 reads row 1.
        const std::int32_t from = (k + shift) % n + 1;
        rotatedI[static_cast<std::size_t>(k)] =
            waveformLine_.Get(2, from) / (shortX ? shortedX : 1.0L);
        rotatedE[static_cast<std::size_t>(k)] =
            waveformLine_.Get(3, from) / (shortY ? shortedY : 1.0L);
    }
    for (std::int32_t k = 0; k < n; ++k) {
        waveformLine_.Put(2, k + 1, rotatedI[static_cast<std::size_t>(k)]);
        waveformLine_.Put(3, k + 1, rotatedE[static_cast<std::size_t>(k)]);
    }

    // From here on, the corrections, the stored point and the record use the configured frequency
    // instead of the one derived from the sample period.
    if (sweepKind_ == 0 && deviceConf_ != nullptr) w.f = deviceConf_->Frequency(pointCounter_);
    if (channel_ != nullptr && channel_->FirmwareVersion() > kShortedGainFirmware) {
        // Each phasor has its own factor, so leaving one out would scale the impedance by it. The
        // third harmonics are divided too, to stay comparable with their fundamentals.
        if (shortX) {
            w.current = {w.current.Re / shortedX, w.current.Im / shortedX};
            w.current3 = {w.current3.Re / shortedX, w.current3.Im / shortedX};
        }
        if (shortY) {
            w.potential = {w.potential.Re / shortedY, w.potential.Im / shortedY};
            w.potential3 = {w.potential3.Re / shortedY, w.potential3.Im / shortedY};
        }
    }
}

bool Tmeasdata_man::ComputeImpedance(ImpedanceWork& w) {
    // Kept for the record, so that RecalculateImpedance can start again with another mask.
    w.rawCurrent = w.current;
    w.rawPotential = w.potential;
    if (!CorrectedImpedance(calibrationMode_, w.range, w.currentGain, w.potentialGain, w.detector,
                            w.filter, w.f, w.current, w.potential, w.z))
        return false;
    if (w.current3.Re != 0.0L || w.current3.Im != 0.0L) {
        const TComplex ratio = CDiv(w.potential, w.current3);
        w.z3 = {ratio.Re, -ratio.Im};
    }
    Tmethodparameters& method = List().CurrentMethod;
    // The index is rebuilt before the lookup by name. With detector index 8 the point carries the
    // moduli of potential and current per sample, half their amplitudes, in place of an impedance.
    method.RebuildIndex();
    if (method.Exists("Detector config") &&
        method.ParamByName("Detector config").Working.Index == 8)
        w.z = {PointModulus(w.rawPotential) / w.n, PointModulus(w.rawCurrent) / w.n};
    return true;
}

// Chooses what the three columns of the point mean for each sweep kind; kinds not listed leave the
// pending point as it was.
void Tmeasdata_man::SetImpedancePendingPoint(const ImpedanceWork& w) {
    const TComplex z = w.z;
    const long double modulus = PointModulus(z);
    switch (sweepKind_) {
        case 0:
            SetPendingPoint(z.Re, z.Im, w.f);
            break;
        case 1:
            // The second value is the AC amplitude over the modulus, for instance 0.01 / 100 =
            // 0.0001, or 0 for a zero modulus.
            SetPendingPoint(ComputeSetValue(pointCounter_),
                            modulus != 0.0L ? acAmplitude_ / modulus : 0.0L,
                            platform::PhaseDegrees(z.Re, z.Im));
            break;
        case 3:
        case 4: {
            // A purely resistive point has no series capacitance to show.
            const long double cs =
                z.Im != 0.0L && w.f != 0.0L ? 1 / (-kFullTurn * z.Im * w.f) : 0.0L;
            if (sweepKind_ == 3) {
                // Time counts from the first point, which is at 0.
                SetPendingPoint((pointCounter_ - 1) * List().SampleInterval, z.Re, cs);
            } else {
                rs_ = z.Re;
                cs_ = cs;
                rsCsPending_ = true;
            }
            break;
        }
        default:
            break;
    }
}

// Must come after the display has been given the percent values. The same scales that made the
// percentages undo them, so the samples return in amperes and volts but stay rotated and divided
// by the shorted gain.
void Tmeasdata_man::WriteImpedanceRecord(const ImpedanceWork& w) {
    // The waveform rows back from percent to amperes and volts.
    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(kSamples); ++k) {
        waveformLine_.Put(2, k, waveformLine_.Get(2, k) * w.currentScale / 100);
        waveformLine_.Put(3, k, waveformLine_.Get(3, k) * w.potentialScale / 100);
    }
    const double now = clock_.Now();
    const std::int32_t n = w.n;
    // The position in this array plus one is the row in column 1, and the methods below read by
    // that number: 1 frequency, 2 to 6 and 12 settings, 13 and 14 impedance, 15 and 16 amplitudes,
    // 17 to 20 uncorrected phasors, 24 to 27 third harmonics, 28 and 29 z3. Moving an entry breaks
    // those readers.
    const long double record[31] = {
        w.f,
        static_cast<long double>(w.range),
        static_cast<long double>(raw_.status),
        static_cast<long double>(w.currentGain),
        static_cast<long double>(w.potentialGain),
        static_cast<long double>(w.filter),
        deviceConf_ != nullptr ? deviceConf_->LatestPotential() : 0.0L,
        deviceConf_ != nullptr ? deviceConf_->LatestCurrent() : 0.0L,
        static_cast<long double>(openCircuitPotential_),
        std::floor(static_cast<long double>(now)),
        10 * (static_cast<long double>(now) - std::floor(static_cast<long double>(now))),
        static_cast<long double>(w.detector),
        w.z.Re,
        w.z.Im,
        2 * PointModulus(w.rawCurrent) / n,
        2 * PointModulus(w.rawPotential) / n,
        w.rawCurrent.Re,
        w.rawCurrent.Im,
        w.rawPotential.Re,
        w.rawPotential.Im,
        SecondsSince(startTime_),
        static_cast<long double>(raw_.thirdWord),
        static_cast<long double>(raw_.fourthWord),
        w.current3.Re,
        w.current3.Im,
        w.potential3.Re,
        w.potential3.Im,
        w.z3.Re,
        w.z3.Im,
        w.contentRatio,
        w.thirdRatio,
    };
    for (std::int32_t row = 1; row <= 31; ++row) waveformLine_.Put(1, row, record[row - 1]);
}

SignalLabels Tmeasdata_man::ImpedanceSignalLabels(const ImpedanceWork& w) const {
    const std::string hf = (w.detector & 4) != 0 ? "(HF)" : "";
    SignalLabels labels;
    labels.frequency = "Freq. = " + platform::FormatFloat("0.####", w.f) + " Hz";
    labels.currentGain = "Igain = " + platform::IntToStr(GainStageFactor(w.currentGain)) +
                         ((w.detector & 1) != 0 ? "(8)" : "") + hf;
    labels.potentialGain = "Egain = " + platform::IntToStr(GainStageFactor(w.potentialGain)) +
                           ((w.detector & 2) != 0 ? "(8)" : "") + hf;
    labels.filter = "Filter = " + platform::IntToStr(w.filter & 7);
    labels.distortion = "Disto = " + platform::FormatFloat("0.0000", w.contentRatio);
    labels.nonlinearity = "Nonlin = " + platform::FormatFloat("0.0000", w.thirdRatio);
    // The two high-pass bits shifted down to 0 to 3: a filter byte of 0x15 shows filter 5 and
    // coupling 2.
    labels.coupling = "Coupling = " + platform::IntToStr((w.filter & 0x18) / 8);
    labels.currentRange = "CR = " + I_config::CurrentRangeName(w.range) + " (" +
                          platform::IntToStr(w.detector >> 4) + ")";
    return labels;
}

// Calls apply for each point of every result in the list, not just the current one, pairing point
// and record by row number. Points without a record, and records too short to hold the 31 values,
// are passed over and keep their values.
template <typename Apply>
void Tmeasdata_man::ForEachImpedanceRecord(Apply apply) {
    TkxResultlist& list = List();
    for (std::int32_t i = 1; i <= list.Count(); ++i) {
        TD_result& result = list.GetResult(i);
        const std::int32_t points = std::min(result.Count(), result.OscLines.Count());
        for (std::int32_t row = 1; row <= points; ++row) {
            const TZtLine& record = *result.OscLines.GetLine(row);
            if (record.Count() >= 31) apply(result, row, record);
        }
    }
}

// Puts either the amplitudes of current and potential or the impedance into columns 1 and 2. Both
// come from the record, so switching back and forth loses nothing; column 3 is not touched.
void Tmeasdata_man::ShowFreqOrAmplitude(bool amplitudes) {
    ForEachImpedanceRecord([&](TD_result& result, std::int32_t row, const TZtLine& record) {
        result.Put(1, row, record.Get(1, amplitudes ? 15 : 13));
        result.Put(2, row, record.Get(1, amplitudes ? 16 : 14));
    });
    List().NotifyContainers();
}

// Without a, column 3 gets the frequency and column 2 the imaginary part of the impedance, and b
// is ignored. With a, column 3 gets the potential amplitude if b is set, otherwise the current
// amplitude.
void Tmeasdata_man::SelectFrequencyOrAmplitude(bool a, bool b) {
    ForEachImpedanceRecord([&](TD_result& result, std::int32_t row, const TZtLine& record) {
        if (!a) {
            result.Put(3, row, record.Get(1, 1));
            result.Put(2, row, record.Get(1, 14));
        } else if (b) {
            result.Put(3, row, record.Get(1, 16));
            result.Put(2, row, record.Get(1, 28));
        } else {
            result.Put(3, row, record.Get(1, 15));
        }
    });
    List().NotifyContainers();
}

// Ratio of harmonic n to the fundamental for both signals. Bin 1 is the mean, so the fundamental
// is bin 2 and harmonic 3 is bin 4; n = 1 gives 1. With an unsuitable record or n the outputs are
// left alone, so the caller must set them beforehand.
void Tmeasdata_man::ComputeHarmonicRatios(const TZtLine& record, std::int32_t n,
                                          long double& currentRatio, long double& potentialRatio) {
    const std::int32_t m = record.Count();
    if (m < kMinHarmonicRows || m > kMaxHarmonicRows || n < 1) return;
    // Integer division, so 33 rows give 16; the scale cancels in the ratios.
    const long double scale = m / 2;
    // The transform needs a power of two and a bin inside the record; anything else takes the
    // direct sum.
    if (IsPowerOfTwo(m) && n + 1 <= m) {
        TZtLine current(m);
        TZtLine potential(m);
        for (std::int32_t j = 1; j <= m; ++j) {
            current.Append(record.Get(2, j) / scale, 0, 0);
            potential.Append(record.Get(3, j) / scale, 0, 0);
        }
        FFT(current, 1, 2, 1);
        FFT(potential, 1, 2, 1);
        const auto bin = [](const TZtLine& line, std::int32_t k) {
            return std::sqrt(line.Get(1, k) * line.Get(1, k) + line.Get(2, k) * line.Get(2, k));
        };
        currentRatio = RatioToFundamental(bin(current, n + 1), bin(current, 2));
        potentialRatio = RatioToFundamental(bin(potential, n + 1), bin(potential, 2));
        return;
    }
    // Other counts: the two bins by a direct sum, the same as the transform would give.
    currentRatio =
        RatioToFundamental(BinModulus(record, 2, n + 1, scale), BinModulus(record, 2, 2, scale));
    potentialRatio =
        RatioToFundamental(BinModulus(record, 3, n + 1, scale), BinModulus(record, 3, 2, scale));
}

void Tmeasdata_man::ShowHarmonicRatios(std::int32_t n) {
    ForEachImpedanceRecord([&](TD_result& result, std::int32_t row, const TZtLine& record) {
        // These zeros are what the point shows when ComputeHarmonicRatios declines the record.
        long double currentRatio = 0.0L;
        long double potentialRatio = 0.0L;
        ComputeHarmonicRatios(record, n, currentRatio, potentialRatio);
        result.Put(1, row, potentialRatio);
        result.Put(2, row, currentRatio);
    });
    List().NotifyContainers();
}

void Tmeasdata_man::RestoreImpedanceValues() { ShowFreqOrAmplitude(false); }

// Starts from the stored uncorrected phasors each time, so repeated calls with different masks do
// not pile up corrections. The third harmonic, times 3, can be added to the current or to the
// potential first. Column 3 of the result must hold the frequency, since the corrections take it
// from there.
void Tmeasdata_man::RecalculateImpedance(std::uint16_t mask, bool addThird, bool toCurrent) {
    ForEachImpedanceRecord([&](TD_result& result, std::int32_t row, const TZtLine& record) {
        // Settings are stored as floating-point numbers; rounding recovers the byte, and the mask
        // keeps the low eight bits.
        const auto byte = [&](std::int32_t r) {
            return static_cast<std::uint8_t>(platform::Round(record.Get(1, r)) & 0xFF);
        };
        TComplex current{record.Get(1, 17), record.Get(1, 18)};
        TComplex potential{record.Get(1, 19), record.Get(1, 20)};
        if (addThird && toCurrent)
            current = {current.Re + 3 * record.Get(1, 24), current.Im + 3 * record.Get(1, 25)};
        if (addThird && !toCurrent)
            potential = {potential.Re + 3 * record.Get(1, 26),
                         potential.Im + 3 * record.Get(1, 27)};
        // Limited to the highest exponent that ImpedanceBlockProblem accepts for a live block.
        const std::uint8_t currentGain = std::min<std::uint8_t>(byte(4), 15);
        const std::uint8_t potentialGain = std::min<std::uint8_t>(byte(5), 15);
        TComplex z{0, 0};
        // A point with zero current leaves only this callback, so it keeps its old values and the
        // remaining points are still recalculated.
        if (!CorrectedImpedance(mask, byte(2), currentGain, potentialGain, byte(12), byte(6),
                                result.Get(3, row), current, potential, z))
            return;
        result.Put(1, row, z.Re);
        result.Put(2, row, z.Im);
    });
    List().NotifyContainers();
    if (channel_ != nullptr) channel_->MarkChanged();
}
