#!/usr/bin/python3
"""Writes tests/analysis/data/curve_level_reference.h, the reference tables of the curve
analysis and level finding tests.

Curve analysis: curves with a fit range and a polynomial order; numpy.polyfit gives the
coefficients (lowest order first), numpy.polyval the fit at every row, and the correlation
coefficient is sqrt(1 - SSres/SStot) of that fit over the range. The statistics of the range are
numpy mean and std(ddof=1) of x and y.

Level finding: staircases with known step times. The level starts are found here by an
independent numpy/scipy form of the search: y smoothed with scipy.signal.savgol_coeffs weights
(quadratic, 5/11/25 points, ends kept), the slope of a numpy.polyfit parabola over five points
(the two first and two last points use their neighbour's parabola), that slope smoothed at 5
points, then the plateau rule. The script checks that no slope lies near the threshold (so that
rounding cannot move a start) and that every level after the first starts within a few points
after its step.

Needs Debian's python3-numpy and python3-scipy. Run from anywhere:
    /usr/bin/python3 tools/make_curve_level_reference.py
The output is deterministic, so a re-run changes nothing unless this script changed.
"""

import math
import os

import numpy as np
from scipy.signal import savgol_coeffs

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "analysis", "data",
                   "curve_level_reference.h")


def lit(v):
    return repr(float(v)) + "L"


def values(vs):
    return "{" + ", ".join(lit(v) for v in vs) + "}"


# ---------------------------------------------------------------- curve fits and statistics

def pseudo_noise(n, seed, amplitude):
    rng = np.random.default_rng(seed)
    return amplitude * (rng.random(n) - 0.5)


def fit_curves():
    curves = []
    x = np.linspace(-2.0, 3.0, 41)
    y = 0.5 - 1.2 * x + 0.3 * x ** 2 + 0.05 * x ** 3 + pseudo_noise(41, 1, 0.04)
    curves.append(("cubic_rising", x, y, 5, 37, 3))
    x = np.linspace(5.0, 1.0, 30)
    y = 2.0 + 0.7 * x + pseudo_noise(30, 2, 0.1)
    curves.append(("line_falling", x, y, 3, 25, 1))
    x = np.linspace(0.0, 1.1, 12)
    y = np.cos(3.0 * x) + pseudo_noise(12, 3, 0.01)
    curves.append(("order5_short", x, y, 1, 11, 5))
    x = np.linspace(100.0, 110.0, 51)
    y = 3e-6 * (x - 104.0) ** 2 - 2e-5 + pseudo_noise(51, 4, 1e-7)
    curves.append(("parabola_offset", x, y, 2, 50, 2))
    x = np.linspace(2.0, 4.0, 21)
    y = 1e-3 * x + pseudo_noise(21, 5, 1e-4)
    curves.append(("constant_order0", x, y, 4, 18, 0))
    return curves


def fit_entry(name, x, y, start, end, order):
    xr = x[start - 1:end]
    yr = y[start - 1:end]
    terms = min(order + 1, len(xr))
    c = np.polyfit(xr, yr, terms - 1)
    fitted = np.polyval(c, xr)
    ss_res = float(np.sum((fitted - yr) ** 2))
    ss_tot = float(np.sum((yr - np.mean(yr)) ** 2))
    r = math.sqrt(1.0 - ss_res / ss_tot) if ss_res < ss_tot else 0.0
    lines = ["    {\"%s\"," % name,
             "     " + values(x) + ",",
             "     " + values(y) + ",",
             "     %d, %d, %d," % (start, end, order),
             "     " + values(c[::-1]) + ",",
             "     " + lit(r) + ",",
             "     " + values(np.polyval(c, x)) + ",",
             "     %s, %s, %s, %s}," % (lit(np.mean(xr)), lit(np.mean(yr)), lit(np.std(xr, ddof=1)),
                                        lit(np.std(yr, ddof=1)))]
    return lines


# ---------------------------------------------------------------- level finding

HALF = {0: 0, 1: 2, 2: 5, 3: 12}


def smooth(v, level):
    h = HALF[level]
    if h == 0 or len(v) <= 2 * h:
        return v.copy()
    w = savgol_coeffs(2 * h + 1, 2)
    out = v.copy()
    for p in range(h, len(v) - h):
        out[p] = float(np.dot(w, v[p - h:p + h + 1]))
    return out


def derivative5(x, y):
    n = len(x)
    d = np.zeros(n)
    if n < 5:
        return d
    for i in range(2, n - 2):
        c = np.polyfit(x[i - 2:i + 3], y[i - 2:i + 3], 2)
        slope = np.polyder(c)
        d[i] = np.polyval(slope, x[i])
        if i == 2:
            d[0] = np.polyval(slope, x[0])
            d[1] = np.polyval(slope, x[1])
        if i == n - 3:
            d[n - 2] = np.polyval(slope, x[n - 2])
            d[n - 1] = np.polyval(slope, x[n - 1])
    return d


def level_starts(x, y, threshold, separation, smoothing):
    d = smooth(derivative5(x, smooth(y, smoothing)), 1)
    margin = float(np.min(np.abs(np.abs(d) - threshold)))
    assert margin > 1e-6, "a slope lies within %g of the threshold" % margin
    starts = []
    in_level = False
    last_start = 0.0
    for i in range(len(x)):
        if not in_level and abs(d[i]) < threshold:
            in_level = True
            starts.append(i + 1)
            last_start = x[i]
        elif abs(d[i]) > threshold and x[i] > last_start + separation:
            in_level = False
    return starts


def staircase(case):
    """The staircase of a case, built exactly as the test builds it: x = dt * i (i = 1..n), y = 0.2
    plus every step (a jump at its time, or a ramp over `rise` points ending there), plus a
    deterministic ripple. Step times lie between two samples, so no rounding decides a jump."""
    n = case["n"]
    x = case["dt"] * np.arange(1, n + 1)
    y = np.full(n, 0.2)
    for t in case["steps"]:
        if case["rise"]:
            ramp = np.clip((x - t) / (case["rise"] * case["dt"]) + 1.0, 0.0, 1.0)
        else:
            ramp = (x > t).astype(float)
        y = y + case["direction"] * case["height"] * ramp
    i = np.arange(n)
    y = y + case["ripple"] * np.sin(1.7 * i) * np.cos(0.31 * i)
    return x, y


def case(name, dt, n, steps, height, rise, ripple, threshold, separation, smoothing, direction):
    return dict(name=name, dt=dt, n=n, steps=steps, height=height, rise=rise, ripple=ripple,
                threshold=threshold, separation=separation, smoothing=smoothing,
                direction=direction)


def level_cases():
    return [
        case("sharp_steps_5pt", 0.1, 600, [10.05, 20.05, 30.05, 40.05, 50.05], 0.1, 0, 0.0, 0.005,
             5.0, 1, 1.0),
        case("ramped_steps_11pt", 0.1, 600, [10.05, 20.05, 30.05, 40.05, 50.05], 0.1, 5, 0.0,
             0.01, 5.0, 2, 1.0),
        case("rippled_steps_25pt", 0.05, 1200, [12.025, 27.025, 41.525], 0.05, 3, 2e-4, 0.005, 4.0,
             3, 1.0),
        case("no_smoothing", 0.5, 200, [20.25, 45.25, 70.25], 1.0, 0, 0.0, 0.01, 8.0, 0, 1.0),
        case("separation_merges", 0.1, 600, [10.05, 12.05, 30.05, 32.05], 0.1, 0, 0.0, 0.005, 5.0,
             1, 1.0),
        case("falling_steps", 0.1, 400, [10.05, 20.05, 30.05], 0.1, 0, 0.0, 0.005, 5.0, 1, -1.0),
    ]


def main():
    out = ["#pragma once",
           "// Generated by tools/make_curve_level_reference.py; do not edit. Values from numpy "
           "and scipy.",
           "",
           "#include <cstdint>",
           "#include <vector>",
           "",
           "namespace curve_level_reference {",
           "",
           "struct FitCase {",
           "    const char* name;",
           "    std::vector<long double> x;",
           "    std::vector<long double> y;",
           "    // Fit range (1-based rows) and polynomial order.",
           "    std::int32_t start, end, order;",
           "    // numpy.polyfit over the range, lowest order first, and its correlation coefficient.",
           "    std::vector<long double> coefficients;",
           "    long double r;",
           "    // numpy.polyval of the fit at every x.",
           "    std::vector<long double> fit;",
           "    // numpy mean and std(ddof=1) over the range.",
           "    long double meanX, meanY, sdX, sdY;",
           "};",
           "",
           "inline const FitCase kFitCases[] = {"]
    for name, x, y, start, end, order in fit_curves():
        out += fit_entry(name, x, y, start, end, order)
    out += ["};",
            "",
            "struct LevelCase {",
            "    const char* name;",
            "    // The staircase: x = dt * i (i = 1..n); y = 0.2 plus direction * height for each",
            "    // step (a jump just after its time, or a ramp over `rise` points ending at it), plus",
            "    // ripple * sin(1.7 (i - 1)) * cos(0.31 (i - 1)).",
            "    long double dt;",
            "    std::int32_t n;",
            "    std::vector<long double> steps;",
            "    long double height;",
            "    std::int32_t rise;",
            "    long double ripple;",
            "    long double direction;",
            "    long double threshold, separation;",
            "    std::int32_t smoothing;  // item of \"Smoothing\"",
            "    // First row (1-based) of each step.",
            "    std::vector<std::int32_t> stepRows;",
            "    // Level starts (1-based rows) of the numpy form of the search.",
            "    std::vector<std::int32_t> starts;",
            "};",
            "",
            "inline const LevelCase kLevelCases[] = {"]
    for c in level_cases():
        x, y = staircase(c)
        starts = level_starts(x, y, c["threshold"], c["separation"], c["smoothing"])
        # First row whose ramp has left the lower plateau.
        step_rows = [int(np.argmax(x > t - c["rise"] * c["dt"])) + 1 for t in c["steps"]]
        if c["direction"] > 0 and c["name"] != "separation_merges":
            assert len(starts) == len(c["steps"]) + 1, (c["name"], starts)
            for s, r in zip(starts[1:], step_rows):
                assert r <= s <= r + c["rise"] + 16, (c["name"], starts, step_rows)
        out += ["    {\"%s\", %s, %d, %s, %s, %d, %s, %s," % (
                    c["name"], lit(c["dt"]), c["n"], values(c["steps"]), lit(c["height"]),
                    c["rise"], lit(c["ripple"]), lit(c["direction"])),
                "     %s, %s, %d," % (lit(c["threshold"]), lit(c["separation"]), c["smoothing"]),
                "     {" + ", ".join(str(r) for r in step_rows) + "},",
                "     {" + ", ".join(str(s) for s in starts) + "}},"]
    out += ["};", "", "}  // namespace curve_level_reference", ""]
    with open(OUT, "w") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
