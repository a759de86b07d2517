#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "analysis/graph_setup.h"
#include "graph/z_data.h"

// The harmonic analysis of an impedance-type measurement whose result keeps one recorded period
// of current and potential per point: the amplitudes of the fundamental and the harmonics of
// every record, and from them impedance and admittance per harmonic, the odd-harmonic fractions,
// current amplitudes against the excitation, a harmonic-corrected current and impedance, and
// the spectra and raw signals. The harmonics window owns one instance and shows its view lines
// (its graph containers can share them). GUI thread.

// Records outside this range of samples get no spectrum and give no point in any view.
inline constexpr std::int32_t kHarmonicMinSamples = 32;
inline constexpr std::int32_t kHarmonicMaxSamples = 16384;
// Samples per record that the time views show.
inline constexpr std::int32_t kHarmonicTimeSamples = 32;

// Captions of the views 0..7 of the "Harmonics" page and 0..2 of the "Spectra" page.
inline constexpr std::array<const char*, 8> kHarmonicViewNames = {
    "Z", "Y", "Eodd%", "Iodd%", "I_Amp", "I_amp^2", "Icor", "Zcor"};
inline constexpr std::array<const char*, 3> kHarmonicSpectrumNames = {"IE_freq", "I_time",
                                                                      "E_time"};

// (a + i b) / (c + i d) = re - i nim: re = (a c + b d) / (c^2 + d^2), nim = (a d - b c) /
// (c^2 + d^2), the real part and the negated imaginary part. Throws EMathError when c and d are
// both 0; re and nim are unchanged then.
void ComplexQuotient(long double& re, long double& nim, long double a, long double b, long double c,
                     long double d);

class HarmonicAnalysis {
public:
    HarmonicAnalysis() = default;
    HarmonicAnalysis(const HarmonicAnalysis&) = delete;
    HarmonicAnalysis& operator=(const HarmonicAnalysis&) = delete;

    // Builds everything from the result's recorded-signal lines (record i: column 2 current in
    // A, column 3 potential in V) and its curve, whose column 3 of point i is the frequency f0
    // (Hz) of record i. Line i of the records list := record i with column 1 := 0 .. n - 1,
    // then AnalyseRecord; a record without a point gets no spectrum. overlay is the main window's
    // overlay container (not owned, may be null), which "Zcor" adds to. Shows view 0 and
    // empties the spectrum page. A record view 0 cannot divide by (a current without its
    // first harmonic) ends that view where it stands without an error here: the spectra and
    // the other views are there, and showing view 0 again tells why.
    void SetData(const Tztlinelist& records, const TZtLine& result, TZtContainer* overlay);
    // The spectrum of record i (1-based) of fundamental frequency f0 (Hz): for 32 .. 16384
    // samples (m = n div 2) line i of the amplitude, current and potential spectra gets m rows:
    // row j = ((j - 1) f0, |I_j|, |E_j|), ((j - 1) f0, Re I_j, Im I_j) and the same for E, X_j
    // being bin j - 1 of the transform with direction +1 of the samples divided by m. Row 1 is
    // thus the doubled mean, row h + 1 harmonic h. Other records get empty spectrum lines.
    void AnalyseRecord(const TZtLine& record, std::int32_t i, long double f0);

    // Fills the view lines with view k (0..7), one point per analysed record. In "Z" and "Y"
    // (logarithmic) a harmonic whose amplitude is at or below kSmallestSpectrumAmplitude has no
    // value (NaN), so the graph breaks its line there. Throws platform::RangeError for another
    // k, EMathError for a record whose divisor is 0.
    void ShowView(std::int32_t k);
    static GraphSetup SetupViewAxes(std::int32_t k);
    // Fills the spectrum lines with view k (0..2): 0 the amplitude lines without their mean row
    // (the axis is logarithmic), with no value (NaN) for an amplitude at or below
    // kSmallestSpectrumAmplitude, which the logarithmic axis would draw at 10log = 0 (the graph
    // breaks the line there); 1 and 2 the first 32 current or potential samples of every
    // analysed record as (f0, sample, sample number from 0), line p for record p.
    void ShowSpectrum(std::int32_t k);
    static GraphSetup SetupSpectrumAxes(std::int32_t k);

    const Tztlinelist& Records() const { return records_; }
    const Tztlinelist& Amplitudes() const { return amplitudes_; }
    const Tztlinelist& CurrentSpectra() const { return currentSpectra_; }
    const Tztlinelist& PotentialSpectra() const { return potentialSpectra_; }
    // What the "Harmonics" and "Spectra" graphs show. The window's containers may share them
    // (TZtContainer::ShareLineList) for as long as this object lives.
    Tztlinelist& ViewLines() { return viewLines_; }
    Tztlinelist& SpectrumLines() { return spectrumLines_; }
    std::int32_t CurrentView() const { return view_; }

private:
    // Whether record p (1-based) got a spectrum.
    bool HasSpectrum(std::int32_t p) const;
    // Amplitude of harmonic h of record p: column 2 current, 3 potential.
    long double Amplitude(std::int32_t p, std::int32_t column, std::int32_t h) const;

    Tztlinelist records_;
    Tztlinelist amplitudes_;
    Tztlinelist currentSpectra_;
    Tztlinelist potentialSpectra_;
    std::vector<long double> frequencies_;  // f0 of record p at p - 1
    Tztlinelist viewLines_;
    Tztlinelist spectrumLines_;
    TZtContainer* overlay_ = nullptr;  // not owned
    std::int32_t view_ = 0;
};
