#!/usr/bin/env python3
"""Writes tests/numerics/data/peak_reference.txt: voltammetric curves with Gaussian and
Lorentzian peaks of known centre, height and width on sloping backgrounds, noise-free and with
seeded noise, on rising, falling and cyclic scans. The peak search tests read it; CI does not
run this script. Needs python3-numpy and python3-scipy; re-running gives the same file.

Per curve the file holds:
  curve <name>
  noise <amplitude of the uniform noise in A>
  peak <gauss|lorentz> <centre V> <height A> <sigma or half width V> <sweep +1|-1> <top x V>
  scipy <x of each peak scipy.signal.find_peaks reports on each sweep>
  points <n>
  <x> <y>            (n lines)
  end
A Gaussian is h exp(-(x-c)^2 / (2 s^2)), a Lorentzian h / (1 + ((x-c)/g)^2). The top x is the
sample of the noise-free curve (peak plus background) with the largest |y| near the centre.
"""
import os

import numpy as np
from scipy.signal import find_peaks

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "numerics", "data",
                   "peak_reference.txt")
STEP = 0.0025


def shape(kind, x, c, h, w):
    if kind == "gauss":
        return h * np.exp(-((x - c) ** 2) / (2 * w * w))
    return h / (1 + ((x - c) / w) ** 2)


def ramp(a, b):
    n = int(round(abs(b - a) / STEP))
    return a + np.sign(b - a) * STEP * np.arange(n + 1)


def curve(name, xs, sweeps, peaks, noise, seed):
    """xs: x values; sweeps: +1/-1 per point (direction of the sweep the point lies on);
    peaks: (kind, centre, height, width, sweep)."""
    background = 1e-6 * (0.2 + 0.5 * xs)
    clean = background.copy()
    for kind, c, h, w, s in peaks:
        clean = clean + np.where(sweeps == s, shape(kind, xs, c, h, w), 0.0)
    rng = np.random.default_rng(seed)
    y = clean + (rng.uniform(-noise, noise, xs.size) if noise > 0 else 0.0)
    lines = [f"curve {name}", f"noise {noise!r}"]
    for kind, c, h, w, s in peaks:
        near = np.where((sweeps == s) & (np.abs(xs - c) < 3 * w))[0]
        top = near[np.argmax(s * clean[near])]
        lines.append(f"peak {kind} {c!r} {h!r} {w!r} {s:+d} {xs[top]!r}")
    heights = [abs(h) for _, _, h, _, _ in peaks]
    prominence = 0.5 * min(heights)
    found = []
    # Each sweep on its own, anodic peaks as maxima and cathodic ones as minima.
    edges = [0] + [i for i in range(1, xs.size) if sweeps[i] != sweeps[i - 1]] + [xs.size]
    for a, b in zip(edges[:-1], edges[1:]):
        idx, _ = find_peaks(sweeps[a] * y[a:b], prominence=prominence)
        found += [xs[a + i] for i in idx]
    lines.append("scipy " + " ".join(repr(float(v)) for v in sorted(found)))
    lines.append(f"points {xs.size}")
    lines += [f"{x!r} {v!r}" for x, v in zip(xs.tolist(), y.tolist())]
    lines.append("end")
    return lines


def main():
    out = []
    up = ramp(-0.5, 0.5)
    down = ramp(0.5, -0.5)
    two = [("gauss", 0.0, 5e-6, 0.03, 1), ("gauss", 0.25, 2e-6, 0.02, 1)]
    for noise, seed in ((0.0, 0), (2e-8, 11)):
        tag = "noisy" if noise else "clean"
        out += curve(f"gauss_rising_{tag}", up, np.ones(up.size), two, noise, seed)
        out += curve(f"lorentz_rising_{tag}", up, np.ones(up.size),
                     [("lorentz", -0.1, 4e-6, 0.02, 1)], noise, seed + 1)
        out += curve(f"gauss_falling_{tag}", down, -np.ones(down.size),
                     [("gauss", -0.1, -3e-6, 0.03, -1)], noise, seed + 2)
        # A cyclic scan that starts in the middle: 0 -> 0.5 -> -0.5 -> 0.
        legs = [ramp(0.0, 0.5), ramp(0.5, -0.5)[1:], ramp(-0.5, 0.0)[1:]]
        xs = np.concatenate(legs)
        sweeps = np.concatenate([np.ones(legs[0].size), -np.ones(legs[1].size),
                                 np.ones(legs[2].size)])
        out += curve(f"cyclic_{tag}", xs, sweeps,
                     [("gauss", 0.2, 4e-6, 0.03, 1), ("lorentz", 0.1, -3e-6, 0.025, -1)],
                     noise, seed + 3)
    with open(OUT, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
