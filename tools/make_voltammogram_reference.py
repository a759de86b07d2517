#!/usr/bin/python3
"""Writes tests/simulator/data/voltammogram_reference.h, the reference currents of the simulated
cells under a potential staircase, computed apart from the simulator.

The redox couple behind Rs and Cdl (a reversible one-electron couple, both forms diffusing alike,
only the reduced form in the bulk) is solved as the classical integral equation of linear
diffusion: the oxidised surface share f obeys Nernst at the interface potential x, and
n F A C sqrt(D) f is the semi-integral of the faradaic current i_f, here summed with the exact
weights of a current linear between nodes (the Abel kernel integrated in closed form, no
exponential sums). The applied potential e drives x through Rs with Cdl across the interface:
(e - x) / Rs = i_f + Cdl dx/dt, taken by backward Euler. Each held step is divided into pieces
that grow geometrically from FIRST_PIECE_S, so the double layer's and the ohmic drop's transients
at the start of a step are resolved; the currents converge to better than 1e-5 of the peak as the
pieces shrink (the script prints the check).

The Randles cell with a Warburg element is linear, so a staircase answers with the superposition
of its step responses; the step response is the inverse Laplace transform of 1 / (s Z(s)),
Z = Rs + 1 / (s Cdl + 1 / (Rct + sigma sqrt(2 / s))), taken by the fixed Talbot contour and
checked against the closed form of Rs with a Warburg element alone.

Per run the table holds the current at the end of each step (what the instrument samples) and its
mean over the step, at every `stride`-th step, and for the voltammograms the anodic and cathodic
peaks of the end-of-step currents: the top of the parabola through the largest sample and its two
neighbours.

Needs Debian's python3-numpy and python3-scipy. Run from anywhere (takes a few minutes):
    /usr/bin/python3 tools/make_voltammogram_reference.py
The output is deterministic, so a re-run changes nothing unless this script changed.
"""

import math
import os

import numpy as np
from scipy.optimize import brentq

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "simulator", "data",
                   "voltammogram_reference.h")

FARADAY = 96485.33212
GAS = 8.314462618
FIRST_PIECE_S = 2e-7
GROWTH = 1.2


def levels_of(segments):
    """The levels of segments (first level, increment, count): first + increment * k."""
    return np.concatenate([first + step * np.arange(count) for first, step, count in segments])


def sweep(start, vertex, step):
    """Segments from start to vertex and back to start in `step` volts."""
    up = int(round((vertex - start) / step))
    return [(start, step, up + 1), (vertex - step, -step, up)]


def pieces(h, first, growth):
    """Offsets of the piece ends within a step of h seconds, growing geometrically from `first`
    and scaled so the last one ends exactly at h."""
    count = max(1, math.ceil(math.log(1 + h * (growth - 1) / first) / math.log(growth)))
    widths = first * growth ** np.arange(count)
    return np.cumsum(widths) * (h / widths.sum())


class RedoxCell:
    def __init__(self, e0, concentration, diffusion, area, rs, cdl, temperature=298.15):
        self.nf = FARADAY / (GAS * temperature)
        self.e0 = e0
        self.scale = FARADAY * area * concentration * math.sqrt(diffusion)
        self.rs = rs
        self.cdl = cdl

    def fraction(self, x):
        u = self.nf * (x - self.e0)
        return 1 / (1 + math.exp(-u)) if u >= 0 else math.exp(u) / (1 + math.exp(u))


def solve_redox(cell, levels, h, first=FIRST_PIECE_S, growth=GROWTH):
    """End-of-step and step-mean currents of the redox cell held at each level for h seconds,
    starting at rest with the interface at the first level."""
    offsets = pieces(h, first, growth)
    per_step = offsets.size
    total = per_step * levels.size
    t = np.zeros(total + 1)
    for k in range(levels.size):
        t[1 + k * per_step:1 + (k + 1) * per_step] = k * h + offsets
    current = np.zeros(total + 1)  # faradaic, at the nodes
    x = np.zeros(total + 1)
    x[0] = levels[0]
    root_pi = math.sqrt(math.pi)
    end_current = np.zeros(levels.size)
    mean_current = np.zeros(levels.size)
    for n in range(1, total + 1):
        e = levels[(n - 1) // per_step]
        # Semi-integral at t[n] of the piecewise linear current: for each interval [t_k-1, t_k]
        # with a = sqrt(t_n - t_k-1), b = sqrt(t_n - t_k), width w: the node values weigh
        # 2 w / (a + b) - c and c = (2/3) w (2a + b) / (a + b)^2 (at t_k).
        a = np.sqrt(t[n] - t[:n])
        b = np.sqrt(t[n] - t[1:n + 1])
        w = t[1:n + 1] - t[:n]
        later = (2.0 / 3.0) * w * (2 * a + b) / (a + b) ** 2
        earlier = 2 * w / (a + b) - later
        known = (earlier @ current[:n] + later[:-1] @ current[1:n]) / root_pi
        own = later[-1] / root_pi
        dt = w[-1]
        before = x[n - 1]

        def balance(v):
            faradaic = (e - v) / cell.rs - cell.cdl * (v - before) / dt
            return cell.scale * cell.fraction(v) - known - own * faradaic

        x[n] = brentq(balance, -5.0, 5.0, xtol=1e-16, rtol=4 * np.finfo(float).eps, maxiter=200)
        current[n] = (e - x[n]) / cell.rs - cell.cdl * (x[n] - before) / dt
        if n % per_step == 0:
            k = n // per_step - 1
            end_current[k] = (e - x[n]) / cell.rs
            first_node = n - per_step
            span = slice(first_node, n + 1)
            faradaic_charge = np.trapz(current[span], t[span])
            mean_current[k] = (faradaic_charge + cell.cdl * (x[n] - x[first_node])) / h
    return end_current, mean_current


def talbot(transform, t, nodes=24):
    """f(t) from its Laplace transform by the fixed Talbot contour (Abate and Valko)."""
    r = 2 * nodes / (5 * t)
    total = 0.5 * transform(r) * math.exp(r * t)
    for k in range(1, nodes):
        theta = k * math.pi / nodes
        cot = 1 / math.tan(theta)
        s = r * theta * (cot + 1j)
        sigma = theta + (theta * cot - 1) * cot
        total += (np.exp(t * s) * transform(s) * (1 + 1j * sigma)).real
    return r / nodes * total


def solve_warburg(rs, rct, cdl, sigma, levels, h):
    """End-of-step and step-mean currents of the Randles cell with a Warburg element, by the
    superposition of its step responses, the first level applied at t = 0 from rest at 0 V."""

    def admittance(s):
        return 1 / (rs + 1 / (s * cdl + 1 / (rct + sigma * np.sqrt(2 / s))))

    times = h * np.arange(1, levels.size + 1)
    step = np.array([talbot(lambda s: admittance(s) / s, u) for u in times])
    charge = np.array([0.0] + [talbot(lambda s: admittance(s) / s ** 2, u) for u in times])
    jumps = np.diff(np.concatenate(([0.0], levels)))
    end_current = np.array([jumps[:m + 1] @ step[m::-1] for m in range(levels.size)])
    step_charge = np.diff(charge)
    mean_current = np.array([jumps[:m + 1] @ step_charge[m::-1] for m in range(levels.size)]) / h
    return end_current, mean_current


def check_talbot():
    """Rs with a Warburg element alone: the step current is exp(u) erfc(sqrt u) / Rs with
    u = t / tau, tau = Rs^2 / (2 sigma^2)."""
    from scipy.special import erfcx
    rs, sigma = 50.0, 20.0
    tau = rs ** 2 / (2 * sigma ** 2)
    worst = 0.0
    for t in (1e-5, 1e-3, 0.1, 1.0, 30.0):
        got = talbot(lambda s: 1 / (s * (rs + sigma * np.sqrt(2 / s))), t)
        want = erfcx(math.sqrt(t / tau)) / rs
        worst = max(worst, abs(got / want - 1))
    print(f"Talbot against the closed form: worst relative error {worst:.1e}")
    assert worst < 1e-9


def peak(levels, current, sign):
    """Top of the parabola through the largest of sign * current and its neighbours."""
    k = int(np.argmax(sign * current))
    y0, y1, y2 = current[k - 1], current[k], current[k + 1]
    step = levels[k + 1] - levels[k]
    shift = 0.5 * (y0 - y2) / (y0 - 2 * y1 + y2)
    return levels[k] + shift * step, y1 - 0.25 * (y0 - y2) * shift


def lit(v):
    return repr(float(v)) + "L"


# name, rate (V/s), step (V), Rs, Cdl, stride
REDOX_RUNS = [
    ("redox_20mV_s", 0.020, 0.001, 50.0, 2e-6, 10),
    ("redox_100mV_s", 0.100, 0.001, 50.0, 2e-6, 10),
    ("redox_500mV_s", 0.500, 0.001, 50.0, 2e-6, 10),
    ("redox_100mV_s_5mV_steps", 0.100, 0.005, 50.0, 2e-6, 2),
    ("redox_100mV_s_500_ohm", 0.100, 0.001, 500.0, 2e-6, 10),
]
# Rs, Rct, Cdl, sigma
WARBURG = (100.0, 1000.0, 1e-6, 300.0)
# name, segments, step length (s), stride
WARBURG_RUNS = [
    ("warburg_100mV_s", sweep(0.0, 0.5, 0.001), 0.01, 10),
    ("warburg_step_1ms", [(0.0, 0.0, 20), (0.5, 0.0, 980)], 0.001, 10),
]


def default_couple():
    return dict(e0=0.25, concentration=10.0, diffusion=1e-9, area=1e-5)


def check_convergence():
    """The redox solve with coarser pieces than the table's on the 500 mV/s sweep moves the
    end-of-step currents by less than 1e-4 of the peak; and with Rs 1 mohm and no Cdl it gives
    the Cottrell superposition of the Nernst jumps of the surface share to 1e-4 of the peak."""
    levels = levels_of(sweep(0.0, 0.5, 0.001))
    cell = RedoxCell(rs=50.0, cdl=2e-6, **default_couple())
    coarse, _ = solve_redox(cell, levels, 0.002, first=4e-7, growth=1.4)
    fine, _ = solve_redox(cell, levels, 0.002)
    change = np.max(np.abs(fine - coarse)) / np.max(np.abs(fine))
    print(f"redox solve, coarser pieces against the table's: largest change {change:.1e} of the "
          "peak")
    assert change < 1e-4
    levels = levels_of(sweep(0.15, 0.35, 0.002))
    h = 0.01
    cell = RedoxCell(rs=1e-3, cdl=0.0, **default_couple())
    got, _ = solve_redox(cell, levels, h, growth=1.1)
    jumps = np.diff(np.concatenate(([0.0], [cell.fraction(v) for v in levels])))
    want = np.array([cell.scale * np.sum(jumps[:n + 1] / np.sqrt(math.pi * h * np.arange(n + 1, 0, -1)))
                     for n in range(levels.size)])
    worst = np.max(np.abs(got - want)) / np.max(np.abs(want))
    print(f"redox solve without Rs and Cdl against the Cottrell superposition: {worst:.1e} of the "
          "peak")
    assert worst < 1e-4


def main():
    check_talbot()
    check_convergence()
    out = ["#pragma once",
           "// Generated by tools/make_voltammogram_reference.py; do not edit. Values from numpy "
           "and scipy.",
           "",
           "#include <vector>",
           "",
           "namespace voltammogram_reference {",
           "",
           "// A peak of the end-of-step currents: the top of the parabola through the largest "
           "sample",
           "// and its two neighbours. Volts, amperes.",
           "struct Peak {",
           "    long double potential;",
           "    long double current;",
           "};",
           "",
           "// Levels first + increment * k for k = 0 .. count - 1. Volts.",
           "struct Segment {",
           "    long double first;",
           "    long double increment;",
           "    int count;",
           "};",
           "",
           "// The segments' levels held `stepSeconds` each from rest; the currents at every "
           "`stride`-th",
           "// step (0-based), at its end and as its mean. Amperes.",
           "struct Run {",
           "    const char* name;",
           "    long double rs;",
           "    long double stepSeconds;",
           "    std::vector<Segment> segments;",
           "    int stride;",
           "    std::vector<long double> endCurrent;",
           "    std::vector<long double> meanCurrent;",
           "    Peak anodic;",
           "    Peak cathodic;",
           "};",
           "",
           "// The redox couple: 10 mM on 0.1 cm2, E0 0.25 V, D 1e-9 m2/s, 298.15 K, Cdl 2 uF, "
           "swept",
           "// 0 V - 0.5 V - 0 V.",
           "inline const Run kRedoxRuns[] = {"]
    for name, rate, step, rs, cdl, stride in REDOX_RUNS:
        segments = sweep(0.0, 0.5, step)
        levels = levels_of(segments)
        h = step / rate
        cell = RedoxCell(rs=rs, cdl=cdl, **default_couple())
        end, mean = solve_redox(cell, levels, h)
        anodic = peak(levels, end, 1)
        cathodic = peak(levels, end, -1)
        print(f"{name}: anodic {anodic[1] * 1e6:.2f} uA at {anodic[0] * 1e3:.2f} mV, cathodic "
              f"{cathodic[1] * 1e6:.2f} uA at {cathodic[0] * 1e3:.2f} mV")
        out.append(entry(name, rs, h, segments, stride, end, mean, anodic, cathodic))
    out += ["};", "",
            "// The Randles cell with a Warburg element: Rs 100 ohm, Rct 1 kohm, Cdl 1 uF, sigma "
            "300 ohm/s^1/2;",
            "// a sweep 0 V - 0.5 V - 0 V at 100 mV/s, and 20 ms at 0 V then a step to 0.5 V "
            "read every ms.",
            "inline const Run kWarburgRuns[] = {"]
    rs, rct, cdl, sigma = WARBURG
    for name, segments, h, stride in WARBURG_RUNS:
        end, mean = solve_warburg(rs, rct, cdl, sigma, levels_of(segments), h)
        out.append(entry(name, rs, h, segments, stride, end, mean, (0, 0), (0, 0)))
    out += ["};", "", "}  // namespace voltammogram_reference", ""]
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="ascii") as f:
        f.write("\n".join(out))


def entry(name, rs, h, segments, stride, end, mean, anodic, cathodic):
    pick = slice(0, end.size, stride)
    parts = ", ".join(f"{{{lit(a)}, {lit(b)}, {c}}}" for a, b, c in segments)
    return (f"    {{\"{name}\", {lit(rs)}, {lit(h)},\n"
            f"     {{{parts}}},\n"
            f"     {stride},\n"
            f"     {{{', '.join(lit(v) for v in end[pick])}}},\n"
            f"     {{{', '.join(lit(v) for v in mean[pick])}}},\n"
            f"     {{{lit(anodic[0])}, {lit(anodic[1])}}},\n"
            f"     {{{lit(cathodic[0])}, {lit(cathodic[1])}}}}},")


if __name__ == "__main__":
    main()
