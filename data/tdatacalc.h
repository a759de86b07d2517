#pragma once

// Raw-to-physical conversion of one channel. Parts:
// - tdatacalc.cpp: record loads and the conversions of values and whole records;
// - tdatacalc_corrections.cpp: the frequency-response corrections of impedance values;
// - tdatacalc_fits.cpp: the fits of new frequency corrections and their preview;
// - calibration_grids.h: the calibration grids' table model and their Show and Store.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "data/current_formula.h"
#include "data/run_journal_words.h"
#include "instrument/i_config.h"
#include "instrument/point_record.h"
#include "numerics/complex_math.h"

class CalibrationGrid;
class TEnvoptionfile;
class Tdevice_conf;
class Tmethodparameter;
class TZtContainer;
class TZtLine;

namespace platform {
class IClock;
}

// The raw point record being processed: the two measured words, with their fractions in a
// 16.16 fixed-point record, and a copy of the record. Owned by the channel's measurement data
// manager, which loads every incoming record into it. GUI thread only.
class Tactivedata {
public:
    long double Value1 = 0.0L;  // current word
    long double Value2 = 0.0L;  // potential word
    PointRecord Raw{};
    bool FixedPoint = false;

    // The two words as the values.
    void LoadInteger(const PointRecord& record);
    // Each word plus its fraction (third and fourth word) / 65536.
    void LoadFixedPoint(const PointRecord& record);
};

// 2^n for n = 1..15; 1 for 0 and above 15.
std::uint16_t GainStageFactor(std::uint8_t n);

// A fit that cannot give constants (its real constant term is 0, or a coefficient is no
// finite number Real48 can hold). Nothing was stored.
class CalibrationFitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a fit shows its preview: the main window's overlay container and result graph.
// Implemented by the main window; GUI thread only.
class ICalibrationPreview {
public:
    virtual ~ICalibrationPreview() = default;
    // The container whose curves the result graph draws over the results.
    virtual TZtContainer& OverlayContainer() = 0;
    // The active channel's current result.
    virtual const TZtLine& ActiveCurrentResult() = 0;
    // The overlay container changed: refill the overlay list and redraw the result graph now.
    virtual void OverlayChanged() = 0;
};

// The calibration calculator of one channel: turns ADC words into volts and amperes with the
// constants of the channel's instrument record, corrects impedance values for the analog
// front end's frequency response, fits new frequency corrections and shows and stores the
// calibration grids. Created by the channel object, which binds its record and device
// configuration right after; both must outlive it. Every result depends only on the
// arguments and on the record as it is at the time of the call: the conversions keep the
// record's constants decoded and decode them again when the record's change count moved, so
// a store, a load or a block from the instrument takes effect at the next conversion. The
// current ranges' full scales are the program's (I_config::CurrentRangeFullScale), whose
// booster factor comes from the current instrument record, not from this channel's.
//
// Units: potentials in V, currents in A, frequencies in Hz. Gain index n 0..15, current range
// r 0..13 (0 = 10 A), BiStat range w 0..10 (0 = 10 mA). Conversions throw std::logic_error
// while no record is bound. GUI thread only.
class Tdatacalc {
public:
    explicit Tdatacalc(std::int32_t channel);

    std::int32_t Channel;
    // Fit previews; skipped while unset. Not owned.
    ICalibrationPreview* Preview = nullptr;
    // The pause after a fit's preview waits through it; no pause while unset. Not owned.
    platform::IClock* Clock = nullptr;

    // deviceConf must read this same record: the potential scale it gives is kept with the
    // record's other decoded constants.
    void SetCalibration(TEnvoptionfile& record, const Tdevice_conf& deviceConf);
    TEnvoptionfile& Record() const;

    // While a hold lives, the conversions look for a change of the calibration at their first
    // call only: for the points of one stream, between which neither the record nor the
    // program's current instrument record changes. Holds nest; a null calc holds nothing.
    class [[nodiscard]] ConstantsHold {
    public:
        explicit ConstantsHold(const Tdatacalc* calc);
        ~ConstantsHold();
        ConstantsHold(const ConstantsHold&) = delete;
        ConstantsHold& operator=(const ConstantsHold&) = delete;

    private:
        const Tdatacalc* calc_;
    };

    // --- Single values ---
    // Input voltage of the X (current) input. Throws platform::RangeError for n above 15.
    long double XRawToVolts(std::uint16_t raw, std::uint8_t n) const;
    // Input voltage of the Y (potential) input; n above 14 is taken as 0.
    long double YRawToVolts(std::uint16_t raw, std::uint8_t n) const;
    // As XRawToVolts / YRawToVolts for a mean sample value; n 0..15, else RangeError.
    long double CorrectAnalogIn1(std::uint8_t n, long double value) const;
    long double CorrectAnalogIn2(std::uint8_t n, long double value) const;
    long double RawToPotential(std::uint16_t raw, std::uint8_t n) const;
    long double MeanToPotential(std::uint8_t n, long double value) const;
    // Without gain stage and potential offset.
    long double RawToPotentialDirect(std::uint16_t raw) const;
    // 0 for r above 13.
    long double RawToCurrent(std::uint16_t raw, std::uint8_t r, std::uint8_t n) const;
    long double MeanToCurrent(std::uint8_t r, std::uint8_t n, long double value) const;
    // 0 for w above 10.
    long double RawToWE2Current(std::uint16_t raw, std::uint8_t w, std::uint8_t n) const;
    // The auxiliary analog inputs of an integer record in V.
    double AnalogIn1ToVolts(std::uint16_t raw) const;
    double AnalogIn2ToVolts(std::uint16_t raw) const;

    // --- Whole records; a current range above 13 is taken as 13 ---
    void ConvertActive(const Tactivedata& active, bool fastScan, long double& current,
                       long double& potential) const;
    // ConvertActive of the record as Tactivedata would load it, read where it lies.
    void ConvertPoint(const PointRecord& record, bool fastScan, long double& current,
                      long double& potential) const;
    // ConvertPoint for the records of one stream, with the constants looked up once: every
    // point of a run comes this way. Throws as ConvertPoint; valid while a ConstantsHold lives.
    class PointConversion;
    PointConversion PointConversionFor(bool fastScan) const;
    // Both values as currents of the X input; mode 1 gives current1 := current2 - current1,
    // mode 2 current1 := current1 - current2, mode 6 exchanges them, others leave them.
    void ConvertActiveDual(const Tactivedata& active, std::int32_t mode, long double& current1,
                           long double& current2) const;
    // The currents of a block of X input words taken in one current range r (above 13 taken
    // as 13), each as ConvertRawPair gives it; currents.size() must equal words.size().
    void ConvertCurrentWords(std::span<const std::uint16_t> words, std::uint8_t r,
                             std::span<long double> currents) const;
    // fastScan: the words come from the FastScan acquisition board.
    void ConvertRawPair(bool fastScan, std::uint16_t currentWord, std::uint16_t potentialWord,
                        std::uint8_t r, long double& current, long double& potential) const;
    // The six samples of one pulse combined by the pulse definition's weights; first is the
    // first sample's current. Throws platform::RangeError for r above 13.
    void ConvertPulseLevel(Tmethodparameter& pulseDefinition, std::uint8_t r,
                           std::span<const std::uint16_t, 6> words, double& combined,
                           double& first) const;
    // w above 10 is taken as 10; a current range above 13 leaves both outputs untouched.
    void ConvertBiStatPair(std::uint16_t currentWord, std::uint16_t we2Word, std::uint8_t r,
                           std::uint8_t w, long double& current, long double& we2Current) const;

    // --- Impedance corrections of z at frequency f; a zero constant or f = 0 skips one ---
    // n 0..15, else platform::RangeError.
    void CorrectGainPhaseX(std::uint8_t n, long double f, TComplex& z) const;
    void CorrectGainPhaseY(std::uint8_t n, long double f, TComplex& z) const;
    // False, z unchanged, for r above 7 or a range without a fitted polynomial.
    bool CorrectRangePolynomial(std::uint8_t r, long double f, TComplex& z) const;
    // Nothing on ranges 0..2 and from 12 on; range 3 only on the Brisane and Mirlo models.
    void CorrectCfb(std::uint8_t r, long double f, TComplex& z) const;
    void CorrectC10(std::uint8_t r, long double f, TComplex& z) const;
    void CorrectCel(long double f, TComplex& z) const;
    void CorrectCp(long double f, TComplex& z) const;
    void CorrectLs(std::uint8_t r, long double f, TComplex& z) const;
    // a: the amplifier stage bits of the record; s: the low-pass stage 0..4 (RangeError above
    // 4 where the corner-frequency model needs it).
    void CorrectLowPass(std::uint8_t a, std::uint8_t s, long double f, TComplex& z) const;
    void CorrectLowPassPolynomial(long double f, TComplex& z) const;
    void CorrectStagePolynomial(std::uint8_t a, long double f, TComplex& z) const;
    // h: the high-pass bits of the record (0x10 on, 0x08 the 100 Hz setting).
    void CorrectHighPass(std::uint8_t h, long double f, TComplex& z) const;

    // --- Fits of frequency corrections from a calibration run's impedance result (column 1
    // real part, 2 imaginary part, 3 frequency; all rows are used) ---
    // Stage s 0..4 and range r 0..7, else platform::RangeError. Throw what PolyFit throws for
    // fewer than two rows, and CalibrationFitError when no constants can be stored; the record
    // is unchanged then. Neither writes the record file.
    void FitStageCalibration(std::uint8_t s, const TZtLine& result, long double& spread,
                             long double& maxPhase, long double& meanDeviation,
                             long double& meanPhaseDeviation);
    void FitRangeCalibration(std::uint8_t r, const TZtLine& result, long double& spread,
                             long double& maxPhase, long double& meanDeviation,
                             long double& meanPhaseDeviation);

    // --- The calibration grids (see calibration_grids.h) ---
    // Show fills the value cells from the record. Store writes back the cells whose text
    // differs from what Show wrote, all or nothing: a cell that is not a number throws
    // platform::ConvertError, an integer outside 0..65535 platform::RangeError and a value
    // too large for Real48 platform::OverflowError, and the record is then unchanged.
    void ShowGeneralCalibration(CalibrationGrid& grid) const;
    void StoreGeneralCalibration(const CalibrationGrid& grid);
    void ShowGainCalibration(CalibrationGrid& grid) const;
    void StoreGainCalibration(const CalibrationGrid& grid);
    void ShowRangeCalibration(CalibrationGrid& grid) const;
    void StoreRangeCalibration(const CalibrationGrid& grid);
    void ShowWE2RangeCalibration(CalibrationGrid& grid) const;
    void StoreWE2RangeCalibration(const CalibrationGrid& grid);
    void ShowFrequencyCalibration(CalibrationGrid& grid) const;
    void StoreFrequencyCalibration(const CalibrationGrid& grid);
    // One input's rows 1..12 of the general grid; input 0 is X, 1 is Y.
    void ShowInputColumn(CalibrationGrid& grid, std::uint8_t input, std::int32_t column) const;
    void StoreInputColumn(const CalibrationGrid& grid, std::uint8_t input, std::int32_t column);

private:
    // One analog input's constants as the conversions read them.
    struct InputConstants {
        long double adcOffset = 0.0L;
        long double adcGain = 0.0L;
        std::array<long double, 16> gain{};
        long double zeroOffset = 0.0L;  // "hpf100" when below 1, else 0
    };
    // The record's constants that the point conversions read, decoded at one change count of
    // one record and one booster factor of the current ranges.
    struct DecodedConstants {
        const TEnvoptionfile* record = nullptr;
        std::uint64_t changeCount = 0;
        std::uint64_t decodes = 0;           // of these constants, this one included
        long double fullScaleFactor = 0.0L;  // I_config::CurrentRangeFactor() when decoded
        InputConstants x;
        InputConstants y;
        long double elOffset = 0.0L;
        long double elGain = 0.0L;
        std::array<long double, 14> rangeOffset{};         // as stored
        std::array<long double, 14> boostedRangeOffset{};  // with the booster offset if fitted
        std::array<long double, 14> rangeGain{};
        std::array<long double, 14> rangeFullScale{};  // with the current record's factor
        std::array<long double, 11> biStatOffset{};
        std::array<long double, 11> biStatGain{};
        long double fastScanCurrentOffset = 0.0L;
        long double fastScanCurrentGain = 0.0L;
        long double fastScanPotentialOffset = 0.0L;
        long double fastScanPotentialGain = 0.0L;
        bool isBrisane = false;
        bool isBrisaneOrMirlo = false;
        bool isGemmelS = false;
        // The device configuration's potential scale, taken at the first use after a decode.
        const Tdevice_conf* scaleSource = nullptr;
        long double potentialScale = 0.0L;
    };

    // The constants of the bound record, decoded again only when it changed since the last
    // call (or, under a ConstantsHold, since the hold began). Throws std::logic_error while no
    // record is bound.
    const DecodedConstants& Constants() const;
    const DecodedConstants& CheckedConstants() const;
    long double CorrectedInput(const InputConstants& input, std::uint8_t n,
                               long double value) const;
    long double RangeCurrent(long double volts, std::uint8_t r, long double offset,
                             const DecodedConstants& c) const;
    // The device configuration's potential scale, kept with the constants c (Constants()).
    long double PotentialScale(const DecodedConstants& c) const;
    bool IsBrisaneOrMirlo() const;
    // Stores constants only when every one is finite and fits Real48.
    void StoreFitted(std::span<const std::size_t> offsets, std::span<const long double> values,
                     const std::string& what);
    // Refuses a fit without a real constant term, then gives its figures and shows its
    // preview with the pause after it.
    void ReviewFit(const TZtLine& result, std::span<const long double> p,
                   std::span<const long double> q, std::int32_t terms, std::int32_t mode,
                   const std::string& what, long double& spread, long double& maxPhase,
                   long double& meanDeviation, long double& meanPhaseDeviation);

    TEnvoptionfile* record_ = nullptr;          // not owned; the channel's record
    const Tdevice_conf* deviceConf_ = nullptr;  // not owned
    mutable DecodedConstants constants_;        // see Constants()
    mutable std::int32_t holds_ = 0;            // ConstantsHold objects alive
    mutable bool heldChecked_ = false;          // constants_ checked since the holds began
};

class Tdatacalc::PointConversion {
public:
    // A word of a 16.16 fixed-point record with its fraction.
    static long double FixedPointValue(std::uint16_t word, std::uint16_t fraction) {
        return word + fraction / 65536.0L;
    }

    PointConversion(const DecodedConstants& c, long double potentialScale, bool fastScan)
        : c_(c), potentialScale_(potentialScale), fastScan_(fastScan) {}

    bool FastScan() const { return fastScan_; }
    // Which decode of which constants it converts with: two conversions of one key convert
    // alike.
    std::pair<const void*, std::uint64_t> ConstantsKey() const { return {&c_, c_.decodes}; }
    // What turns the words of a time-based scan into its points in a journal: its interval and
    // z, and the current of a word as Pair gives it (not of the FastScan board).
    journal_words::Scale WordScale(long double interval, long double z) const {
        journal_words::Scale scale;
        scale.interval = interval;
        scale.z = z;
        scale.adcOffset = c_.x.adcOffset;
        scale.adcGain = c_.x.adcGain;
        scale.rangeOffset = c_.boostedRangeOffset;
        scale.fullScale = c_.rangeFullScale;
        scale.rangeGain = c_.rangeGain;
        return scale;
    }

    // Inline with the caller's loop, so that the two values stay in registers until stored.
    void operator()(const PointRecord& record, long double& current, long double& potential) const {
        if (record.Has(PointRecord::kFixedPoint))
            Pair(FixedPointValue(record.firstWord, record.thirdWord),
                 FixedPointValue(record.secondWord, record.fourthWord), record.currentRange, true,
                 current, potential);
        else
            Pair(record.firstWord, record.secondWord, record.currentRange, false, current,
                 potential);
    }

    // The current alone, as operator() gives it: for the scans whose rows keep no potential.
    long double Current(const PointRecord& record) const {
        if (record.Has(PointRecord::kFixedPoint))
            return CurrentOf(FixedPointValue(record.firstWord, record.thirdWord),
                             record.currentRange, true);
        return CurrentOf(record.firstWord, record.currentRange, false);
    }

    // The current and potential of one pair of values; fixedPoint: the current is the
    // offset-binary value of a fixed-point record. A range above 13 is taken as 13.
    void Pair(long double currentValue, long double potentialValue, std::uint8_t r, bool fixedPoint,
              long double& current, long double& potential) const {
        long double e;
        if (fastScan_) {
            e = -(potentialValue - c_.fastScanPotentialOffset) * c_.fastScanPotentialGain *
                kFastScanVoltsPerCount / c_.elGain;
            e *= potentialScale_;
            if (!c_.isBrisane) e *= kFastScanPotentialFactor;
        } else {
            e = (potentialValue - c_.y.adcOffset) * c_.y.adcGain / c_.elGain;
            e *= potentialScale_;
        }
        potential = e;
        current = CurrentOf(currentValue, r, fixedPoint);
    }

    // The current of a current value in range r (above 13 taken as 13).
    long double CurrentOf(long double currentValue, std::uint8_t r, bool fixedPoint) const {
        if (r > I_config::kHighestRange) r = I_config::kHighestRange;
        long double volts;
        if (fastScan_)
            volts = (currentValue - c_.fastScanCurrentOffset) * c_.fastScanCurrentGain *
                    kFastScanVoltsPerCount;
        else if (fixedPoint)
            volts = (currentValue - kFixedPointZero) * -c_.x.adcGain;
        else
            volts = current_formula::InputVolts(currentValue, c_.x.adcOffset, c_.x.adcGain);
        return current_formula::RangeCurrent(volts, c_.boostedRangeOffset[r], c_.rangeFullScale[r],
                                             c_.rangeGain[r]);
    }

private:
    // The fixed-point record carries the current as an offset-binary value of opposite sign.
    static constexpr long double kFixedPointZero = 32768.0L;
    // Volts per count of the FastScan acquisition board.
    static constexpr long double kFastScanVoltsPerCount = 0.000125L;
    // Without the Brisane's own scaling the FastScan potential input sees 1 / 2.5 of the cell.
    static constexpr long double kFastScanPotentialFactor = 2.5L;

    const DecodedConstants& c_;
    long double potentialScale_;
    bool fastScan_;
};

// The fit preview: a copy of the active channel's current result (of `result` when no
// preview is bound) goes into the overlay container (emptied first when clear is set) and
// gets the fitted polynomials' values at the frequencies of the container's first line; the
// mean deviation of the moduli (percent of the last row's real part) and of the phase
// ratios (degrees) between result and polynomials come back. mode 2: P is a polynomial in
// f^2. Coefficients c[0..terms-1].
void ShowCorrectionPreview(ICalibrationPreview* preview, const TZtLine& result,
                           std::span<const long double> p, std::span<const long double> q,
                           std::int32_t terms, std::int32_t mode, bool clear,
                           long double& meanDeviation, long double& meanPhaseDeviation);
