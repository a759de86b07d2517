#!/usr/bin/python3
"""Writes tests/analysis/data/noise_harmonic_reference.h, the reference tables of the
maximum-entropy, noise and harmonic analysis tests.

- Burg: autoregressive series of known coefficients (driven by seeded Gaussian noise), their
  Burg coefficients and residual power from the lattice form of Burg's method written here with
  numpy, and the maximum-entropy power 100 pm |H|^2 from scipy.signal.freqz.
- Noise spectra: a record of 1000 samples detrended by the means of its first and last ten
  values and weighted with the Hann window, padded to 1024 with the mean of its last ten values,
  transformed with numpy.fft; bin i in row i, magnitudes divided by 2 pi, log10.
- Segment statistics: means, standard deviations (ddof=0), transient counts and Irms of the
  complete segments from numpy reshape.
- Harmonics: cosine sums with known amplitudes and phases, with numpy.fft.fft(x) / m.

Needs Debian's python3-numpy and python3-scipy. Run from anywhere:
    /usr/bin/python3 tools/make_noise_harmonic_reference.py
The output is deterministic, so a re-run changes nothing unless this script changed.
"""

import math
import os

import numpy as np
from scipy.signal import freqz

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "analysis", "data",
                   "noise_harmonic_reference.h")


def lit(v):
    return repr(float(v)) + "L"


def dlit(v):
    return repr(float(v))


def values(seq, form=lit, per_line=4, indent="        "):
    items = [form(v) for v in seq]
    lines = []
    for k in range(0, len(items), per_line):
        lines.append(indent + ", ".join(items[k:k + per_line]) + ",")
    return "{\n" + "\n".join(lines) + "\n" + indent[:-4] + "}"


# ---- Burg --------------------------------------------------------------------------------

def ar_series(coefficients, n, seed):
    """x[t] = sum_k a_k x[t-k] + e[t], e ~ N(0, 1), after a run-in of 500 samples."""
    rng = np.random.RandomState(seed)
    p = len(coefficients)
    total = n + 500
    e = rng.standard_normal(total)
    x = np.zeros(total)
    for t in range(total):
        acc = e[t]
        for k in range(1, p + 1):
            if t - k >= 0:
                acc += coefficients[k - 1] * x[t - k]
        x[t] = acc
    return x[500:]


def burg(x, order):
    """Burg's method in lattice form: forward errors f, backward errors b."""
    x = np.asarray(x, dtype=float)
    power = np.dot(x, x) / len(x)
    a = np.zeros(0)
    f = x[1:].copy()
    b = x[:-1].copy()
    for _ in range(order):
        mu = 2.0 * np.dot(f, b) / (np.dot(f, f) + np.dot(b, b))
        a = np.concatenate([a - mu * a[::-1], [mu]])
        power *= 1.0 - mu * mu
        f, b = (f - mu * b)[1:], (b - mu * f)[:-1]
    return a, power


# name, known coefficients, samples, seed, orders to fit
BURG_SERIES = [
    ("ar2", [1.5, -0.75], 2048, 11, [1, 2, 6]),
    ("ar4", [0.9, -0.5, 0.3, -0.2], 2048, 23, [4, 12]),
]
# Frequencies (times the sampling interval) at which the power is checked.
MEM_FDT = [0.0, 0.03125, 0.0625, 0.1, 0.125, 0.2, 0.25, 0.33, 0.4, 0.5]


def burg_tables():
    out = ["// Autoregressive series x[t] = sum a_k x[t-k] + e[t] with e of unit variance.",
           "struct BurgSeries {",
           "    const char* name;",
           "    std::vector<long double> known;  // a_1 .. a_p",
           "    std::vector<double> samples;     // samples 1..n, as the analysis takes them",
           "};",
           "",
           "// Burg's coefficients of one series and order, with the power they give.",
           "struct BurgCase {",
           "    std::size_t series;  // index into kBurgSeries",
           "    std::int32_t order;",
           "    std::vector<long double> d;  // d[1..order] at positions 0..order-1",
           "    long double pm;",
           "    std::vector<long double> power;  // 100 pm |H(fdt)|^2 at kMemFdt",
           "};",
           "",
           "inline const std::vector<long double> kMemFdt = " + values(MEM_FDT, indent="        ")
           + ";",
           "",
           "inline const BurgSeries kBurgSeries[] = {"]
    cases = []
    for index, (name, known, n, seed, orders) in enumerate(BURG_SERIES):
        x = ar_series(known, n, seed)
        out.append("    {\"%s\", %s," % (name, values(known, indent="        ")))
        out.append("     " + values(x, form=dlit, indent="        ") + "},")
        for order in orders:
            d, pm = burg(x, order)
            a = np.concatenate([[1.0], -d])
            _, h = freqz([1.0], a, worN=2 * math.pi * np.array(MEM_FDT))
            power = 100.0 * pm * np.abs(h) ** 2
            cases.append("    {%d, %d, %s, %s," % (index, order, values(d, indent="        "),
                                                   lit(pm)))
            cases.append("     " + values(power, indent="        ") + "},")
    out.append("};")
    out.append("")
    out.append("inline const BurgCase kBurgCases[] = {")
    out += cases
    out.append("};")
    return out


# ---- noise ---------------------------------------------------------------------------------

NOISE_N = 1000
NOISE_DT = 0.01


def noise_record():
    rng = np.random.RandomState(5)
    t = np.arange(1, NOISE_N + 1) * NOISE_DT
    i = 2e-6 + 1e-8 * t + 3e-8 * np.sin(2 * math.pi * 7.0 * t) + 1e-8 * rng.standard_normal(NOISE_N)
    e = -0.25 + 2e-4 * t + 5e-5 * np.sin(2 * math.pi * 3.0 * t) + 2e-5 * rng.standard_normal(NOISE_N)
    return t, i, e


def detrend_and_hann(v):
    n = len(v)
    v = v.copy()
    m_end = np.sum(v[n - 10:] / 10.0)
    m_start = np.sum(v[:10] / 10.0)
    slope = (m_end - m_start) / (n - 10)
    r = np.arange(1, n + 1)
    v = v - (r * slope + m_start)
    h = n // 2
    for k in range(1, h + 1):
        tt = 1.0 - k / h
        w = (math.cos(math.pi * tt) + 1.0) * 0.5
        if abs(w) < 1.0 / h:
            w = 1.0 / h
        v[k - 1] *= w
        v[n - k] *= w
    return v


def padded_log_spectrum(v):
    n = len(v)
    length = 1
    while length < n:
        length *= 2
    tail = np.mean(v[n - 10:])
    p = np.concatenate([v, np.full(length - n, tail)])
    spectrum = np.fft.fft(p)
    rows = []
    for k in range(1, length // 2 + 1):
        a = abs(spectrum[k]) / (2 * math.pi)
        rows.append(math.log10(a) if a > 1e-20 else 0.0)
    return length, rows


def noise_tables():
    t, i, e = noise_record()
    length, ispec = padded_log_spectrum(detrend_and_hann(i))
    _, espec = padded_log_spectrum(detrend_and_hann(e))
    out = ["// A noise record: time (s), current (A), potential (V) at the interval kNoiseDt.",
           "inline constexpr long double kNoiseDt = %s;" % lit(NOISE_DT),
           "inline const std::vector<long double> kNoiseTime = " + values(t, indent="        ") + ";",
           "inline const std::vector<long double> kNoiseCurrent = " + values(i, indent="        ")
           + ";",
           "inline const std::vector<long double> kNoisePotential = " + values(e, indent="        ")
           + ";",
           "",
           "// Hann window with the straight line removed, padded to %d points: log10 of the" %
           length,
           "// magnitude / 2 pi of bins 1 .. %d (row i holds bin i)." % (length // 2),
           "inline constexpr std::int32_t kNoiseTransformLength = %d;" % length,
           "inline const std::vector<long double> kNoiseLogCurrentSpectrum = "
           + values(ispec, indent="        ") + ";",
           "inline const std::vector<long double> kNoiseLogPotentialSpectrum = "
           + values(espec, indent="        ") + ";",
           ""]

    # Segments of 100 samples; the last 50 samples of 1050 take no part.
    rng = np.random.RandomState(8)
    n, m = 1050, 100
    ci = 1e-6 * rng.standard_normal(n)
    ce = 1e-3 * rng.standard_normal(n)
    segments = n // m
    used_i = ci[:segments * m].reshape(segments, m)
    used_e = ce[:segments * m].reshape(segments, m)
    ith, eth = 1.5e-6, 1.5e-3

    def transients(block, threshold):
        counts = []
        for row in block:
            beyond = np.abs(row - row.mean()) > threshold
            counts.append(int(beyond[0]) + int(np.sum(beyond[1:] & ~beyond[:-1])))
        return counts

    out += ["// Segment statistics: %d samples in segments of %d, thresholds %s A and %s V." %
            (n, m, ith, eth),
            "inline constexpr std::int32_t kSegmentSamples = %d;" % m,
            "inline constexpr long double kSegmentCurrentThreshold = %s;" % lit(ith),
            "inline constexpr long double kSegmentPotentialThreshold = %s;" % lit(eth),
            "inline const std::vector<long double> kSegmentCurrent = " + values(ci, indent="        ")
            + ";",
            "inline const std::vector<long double> kSegmentPotential = "
            + values(ce, indent="        ") + ";",
            "inline const std::vector<long double> kSegmentCurrentMean = "
            + values(used_i.mean(axis=1), indent="        ") + ";",
            "inline const std::vector<long double> kSegmentCurrentSigma = "
            + values(used_i.std(axis=1, ddof=0), indent="        ") + ";",
            "inline const std::vector<long double> kSegmentPotentialMean = "
            + values(used_e.mean(axis=1), indent="        ") + ";",
            "inline const std::vector<long double> kSegmentPotentialSigma = "
            + values(used_e.std(axis=1, ddof=0), indent="        ") + ";",
            "inline const std::vector<int> kSegmentCurrentTransients = "
            + values(transients(used_i, ith), form=str, per_line=10, indent="        ") + ";",
            "inline const std::vector<int> kSegmentPotentialTransients = "
            + values(transients(used_e, eth), form=str, per_line=10, indent="        ") + ";",
            "inline constexpr long double kSegmentIrms = %s;" %
            lit(math.sqrt(np.mean(used_i.ravel() ** 2)))]
    return out


# ---- harmonics -----------------------------------------------------------------------------

# name, samples per period, mean, {harmonic: (amplitude, phase)} of current and of potential
HARMONIC_RECORDS = [
    ("thirty_two", 32, 1e-4, {1: (1e-3, 0.3), 2: (2e-5, -1.0), 3: (1e-4, 2.0), 5: (3e-6, 0.7)},
     {1: (0.01, 0.0), 3: (1e-4, 1.1)}),
    ("forty_eight", 48, -2e-4, {1: (5e-4, -0.4), 3: (4e-5, 0.2), 4: (1e-5, 3.0)},
     {1: (0.02, 0.5), 2: (1e-4, -2.5), 5: (2e-5, 1.9)}),
    ("sixty_four", 64, 0.0, {1: (2e-3, 1.2), 3: (3e-4, -0.6), 7: (1e-5, 0.1)},
     {1: (0.005, -0.9), 3: (5e-5, 0.4)}),
]


def cosine_sum(n, mean, harmonics):
    k = np.arange(n)
    v = np.full(n, mean, dtype=float)
    for h, (amplitude, phase) in harmonics.items():
        v += amplitude * np.cos(2 * math.pi * h * k / n + phase)
    return v


def harmonic_tables():
    out = ["struct HarmonicRecord {",
           "    const char* name;",
           "    std::vector<long double> current;",
           "    std::vector<long double> potential;",
           "    // Known amplitudes of bins 0 .. n/2 - 1 (bin 0: twice the mean).",
           "    std::vector<long double> currentAmplitude;",
           "    std::vector<long double> potentialAmplitude;",
           "    // numpy.fft.fft(x) / (n / 2) of bins 0 .. n/2 - 1.",
           "    std::vector<long double> currentRe, currentIm, potentialRe, potentialIm;",
           "};",
           "",
           "inline const HarmonicRecord kHarmonicRecords[] = {"]
    for name, n, mean, ih, eh in HARMONIC_RECORDS:
        m = n // 2
        i = cosine_sum(n, mean, ih)
        e = cosine_sum(n, mean * 10, eh)
        known_i = [2 * abs(mean)] + [ih.get(h, (0.0, 0.0))[0] for h in range(1, m)]
        known_e = [2 * abs(mean * 10)] + [eh.get(h, (0.0, 0.0))[0] for h in range(1, m)]
        fi = np.fft.fft(i)[:m] / m
        fe = np.fft.fft(e)[:m] / m
        out.append("    {\"%s\"," % name)
        for seq in (i, e, known_i, known_e, fi.real, fi.imag, fe.real, fe.imag):
            out.append("     " + values(seq, indent="        ") + ",")
        out.append("    },")
    out.append("};")
    return out


def main():
    out = ["#pragma once",
           "// Generated by tools/make_noise_harmonic_reference.py; do not edit. Values from numpy",
           "// and scipy.",
           "",
           "#include <cstddef>",
           "#include <cstdint>",
           "#include <vector>",
           "",
           "namespace noise_harmonic_reference {",
           ""]
    out += burg_tables()
    out.append("")
    out += noise_tables()
    out.append("")
    out += harmonic_tables()
    out += ["", "}  // namespace noise_harmonic_reference", ""]
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
