#!/usr/bin/python3
"""Writes tests/analysis/data/fit_reference.h, the reference tables of the impedance-fit tests.

Everything here is computed apart from the program: element and circuit impedances with
numpy's complex arithmetic, synthetic data of three circuits (noise-free and with 1 % seeded
noise), the least-squares optimum of the noisy data from scipy's Levenberg-Marquardt, the formal
errors sqrt(diag((J^T W J)^-1)) from an analytic Jacobian, and the start-value formulas of the
circuits whose estimates are not the generating values.

Needs Debian's python3-numpy and python3-scipy. Run from anywhere:
    /usr/bin/python3 tools/make_fit_reference.py
The output is deterministic, so a re-run changes nothing unless this script changed.
"""

import math
import os

import numpy as np
from scipy.optimize import least_squares

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "analysis", "data",
                   "fit_reference.h")

FREQUENCIES = np.logspace(-2, 5, 60)  # hertz
SCALE_FACTOR = 0.001  # the driver's sigma unit: 0.001 times the mean modulus of the data
NOISE = 0.01
SEED = 29


def w_of(f):
    return 2 * np.pi * np.asarray(f, dtype=float)


def par(a, b):
    return a * b / (a + b)


# ---- elements ---------------------------------------------------------------------------

def z_element(letter, f, v, c=None):
    w = w_of(f)
    s = np.sqrt(1j * w)
    if letter == "R":
        return v + 0j
    if letter == "C":
        return 1 / (1j * w * v)
    if letter == "L":
        return 1j * w * v
    if letter == "W":
        return v / np.sqrt(w) * (1 - 1j)
    if letter == "Q":
        return (1j * w * v) ** (-c)
    if letter == "T":
        return 1 / np.tanh(c * s) / (v * s)
    if letter == "O":
        return np.tanh(c * s) / (v * s)
    if letter == "G":
        return 1 / (v * np.sqrt(c + 1j * w))
    raise ValueError(letter)


ELEMENT_CASES = [
    ("R", 1000.0, 47.5, 0.0), ("R", 0.1, -3.0, 0.0),
    ("C", 1.0, 1e-6, 0.0), ("C", 1000.0, 2.2e-9, 0.0), ("C", 0.01, 0.5, 0.0),
    ("L", 1.0, 1e-3, 0.0), ("L", 1e5, 2.5e-6, 0.0),
    ("W", 0.1, 30.0, 0.0), ("W", 1e4, 30.0, 0.0),
    ("Q", 10.0, 1e-5, 0.8), ("Q", 1e3, 4e-7, 0.5), ("Q", 50.0, -2e-6, 0.7),
    ("Q", 3.0, 1e-4, 1.0),
    ("T", 0.05, 3.0, 2.0), ("T", 200.0, 3.0, 2.0),
    ("O", 0.05, 4.0, 0.5), ("O", 200.0, 4.0, 0.5),
    ("G", 1.0, 1.0, 0.0), ("G", 10.0, 0.02, 5.0),
]

# ---- equations, written out by hand as series (+) and parallel (par) -----------------------

EQUATION_CASES = [
    ("R1+R2*C1", {"R1": 50, "R2": 200, "C1": 2e-6}, 300.0,
     lambda v, f: v["R1"] + par(v["R2"], z_element("C", f, v["C1"]))),
    ("R1*C1+R2", {"R1": 50, "R2": 200, "C1": 2e-6}, 300.0,
     lambda v, f: par(v["R1"], z_element("C", f, v["C1"])) + v["R2"]),
    ("(R1+C1)*R2", {"R1": 50, "R2": 200, "C1": 2e-6}, 300.0,
     lambda v, f: par(v["R1"] + z_element("C", f, v["C1"]), v["R2"])),
    ("((R1))", {"R1": 12.5}, 1.0, lambda v, f: v["R1"] + 0j),
    ("R1*(R2)+R3", {"R1": 10, "R2": 20, "R3": 40}, 1.0,
     lambda v, f: par(v["R1"], v["R2"] + v["R3"]) + 0j),
    ("R1+", {"R1": 33}, 1.0, lambda v, f: v["R1"] + 0j),
    ("R12", {"R1": 33}, 1.0, lambda v, f: v["R1"] + 0j),
    ("R1)", {"R1": 33}, 1.0, lambda v, f: v["R1"] + 0j),
    ("R1)+R2", {"R1": 33, "R2": 7}, 1.0, lambda v, f: v["R1"] + v["R2"] + 0j),
    ("R1+R2+R3", {"R1": 1, "R2": 2, "R3": 4}, 1.0, lambda v, f: v["R1"] + v["R2"] + v["R3"] + 0j),
    ("R1+R2*Q1", {"R1": 20, "R2": 500, "Q1": 4e-7, "N1": 0.85}, 250.0,
     lambda v, f: v["R1"] + par(v["R2"], z_element("Q", f, v["Q1"], v["N1"]))),
    ("R1+R2*C1+R3*C2", {"R1": 10, "R2": 100, "R3": 1000, "C1": 1e-6, "C2": 1e-4}, 20.0,
     lambda v, f: v["R1"] + par(v["R2"], z_element("C", f, v["C1"]))
     + par(v["R3"], z_element("C", f, v["C2"]))),
    ("R1+(R2+W1)*C1", {"R1": 10, "R2": 100, "W1": 40, "C1": 2e-5}, 5.0,
     lambda v, f: v["R1"] + par(v["R2"] + z_element("W", f, v["W1"]), z_element("C", f, v["C1"]))),
    ("R1*(R2+W1)*C1", {"R1": 10, "R2": 100, "W1": 40, "C1": 2e-5}, 5.0,
     lambda v, f: par(v["R1"], par(v["R2"] + z_element("W", f, v["W1"]),
                                   z_element("C", f, v["C1"])))),
    ("L1+R1*Q1", {"R1": 80, "L1": 1e-6, "Q1": 3e-5, "N1": 0.9}, 1e4,
     lambda v, f: z_element("L", f, v["L1"]) + par(v["R1"], z_element("Q", f, v["Q1"], v["N1"]))),
    ("T1", {"T1": 3.0, "t1": 2.0}, 0.5, lambda v, f: z_element("T", f, v["T1"], v["t1"])),
    ("R1+O1", {"R1": 5.0, "O1": 4.0, "o1": 0.5}, 2.0,
     lambda v, f: v["R1"] + z_element("O", f, v["O1"], v["o1"])),
    ("G1*R1", {"R1": 300.0, "G1": 0.02, "g1": 5.0}, 10.0,
     lambda v, f: par(z_element("G", f, v["G1"], v["g1"]), v["R1"])),
]

# ---- fit data sets ----------------------------------------------------------------------


def rc_model(names):
    """Impedance and analytic derivatives (by the driver's internal parameters) of a circuit."""

    def model(x, f):
        v = dict(zip(names, x))
        w = w_of(f)
        z = np.full(w.shape, v["R1"] + 0j)
        d = {"R1": np.ones(w.shape, dtype=complex)}
        pairs = [("R2", "C1"), ("R3", "C2")] if "C2" in v else [("R2", "C1")] if "C1" in v else []
        if "W1" in v:
            pairs = []
        for r, c in pairs:
            den = 1 + 1j * w * v[r] * v[c]
            z = z + v[r] / den
            d[r] = 1 / den ** 2
            d[c] = -1j * w * v[r] ** 2 / den ** 2
        if "W1" in v:
            # R1 + (R2 + W1 (1 - j) / sqrt(w)) parallel to C1
            zw = v["R2"] + v["W1"] * (1 - 1j) / np.sqrt(w)
            yc = 1j * w * v["C1"]
            den = 1 + zw * yc
            z = z + zw / den
            d["R2"] = 1 / den ** 2
            d["W1"] = (1 - 1j) / np.sqrt(w) / den ** 2
            d["C1"] = -1j * w * zw ** 2 / den ** 2
            return z, np.array([d[k] for k in names])
        if "Q1" in v:
            a = v["N1"]  # internal value a = 1/N - 1
            n = 1 / (1 + a)
            jwq = 1j * w * v["Q1"]
            zq = jwq ** (-n)
            r2 = v["R2"]
            z = z + r2 * zq / (r2 + zq)
            dzq = r2 ** 2 / (r2 + zq) ** 2
            d["R2"] = zq ** 2 / (r2 + zq) ** 2
            d["Q1"] = dzq * (-n * zq / v["Q1"])
            d["N1"] = dzq * (-np.log(jwq) * zq) * (-n ** 2)
        return z, np.array([d[k] for k in names])

    return model


CIRCUITS = [
    # equation, parameter names in list order, generating values, start factors (within 30 %)
    ("R1+R2*C1", ["R1", "R2", "C1"], [50.0, 200.0, 2e-6], [1.22, 0.78, 1.27]),
    ("R1+R2*Q1", ["R1", "R2", "Q1", "N1"], [20.0, 500.0, 4e-7, 0.85], [0.8, 1.24, 0.75, 1.1]),
    ("R1+R2*C1+R3*C2", ["R1", "R2", "R3", "C1", "C2"], [10.0, 100.0, 1000.0, 1e-6, 1e-4],
     [1.25, 0.8, 1.2, 0.75, 1.28]),
    ("R1+(R2+W1)*C1", ["R1", "R2", "C1", "W1"], [10.0, 100.0, 2e-5, 40.0],
     [1.22, 0.78, 1.27, 0.8]),
]


def internal(names, values):
    return np.array([1 / v - 1 if n.startswith("N") else v for n, v in zip(names, values)])


def external(names, x):
    return [1 / (abs(a) + 1) if n.startswith("N") else a for n, a in zip(names, x)]


def quantity(mode, z):
    """Measured quantity of the optimize mode; mode 0 stacks real over imaginary parts."""
    if mode == 0:
        return np.concatenate([z.real, z.imag])
    if mode == 1:
        return np.abs(z)
    if mode == 2:
        return z.real
    if mode == 3:
        return z.imag
    return np.degrees(np.angle(z))


def quantity_jacobian(mode, z, dz):
    if mode == 0:
        return np.concatenate([dz.real, dz.imag], axis=1)
    if mode == 1:
        return (np.conj(z) * dz).real / np.abs(z)
    if mode == 2:
        return dz.real
    if mode == 3:
        return dz.imag
    return np.degrees((dz / z).imag)


def sigmas(mode, weight, scale, y, z):
    if weight == 0:
        return np.full(y.shape, scale)
    if weight == 1:
        mod = np.abs(z)
        return scale * (np.concatenate([mod, mod]) if mode == 0 else mod)
    return scale * np.abs(y)


def fit_case(circuit, data, mode, weight, noisy):
    equation, names, generating, factors = circuit
    model = rc_model(names)
    z_data = data[:, 0] + 1j * data[:, 1]
    f = data[:, 2]
    scale = SCALE_FACTOR * np.mean(np.abs(z_data))
    y = quantity(mode, z_data)
    x_gen = internal(names, generating)
    # The imaginary part does not depend on R1: it keeps its start value and is left out here.
    free = [i for i, n in enumerate(names) if not (mode == 3 and n == "R1")]
    # R1 stays at its start value, where it still sets the modulus of weight mode 1.
    x_base = x_gen.copy()
    if mode == 3:
        x_base[0] = generating[0] * factors[0]

    def full(xf):
        x = x_base.copy()
        x[free] = xf
        return x

    if mode == 4:
        return phase_case(circuit, data, weight, noisy, scale)
    if noisy:
        # Weight mode 1 takes its sigmas from the model at the parameters of each pass: the
        # fit ends where the least-squares solution for the weights of a point is that point.
        x_opt = x_gen.copy()
        for _ in range(100 if weight == 1 else 1):
            if weight == 1:
                sig_fixed = sigmas(mode, weight, scale, y, model(x_opt, f)[0])
            else:
                sig_fixed = sigmas(mode, weight, scale, y, None)

            def residuals(xf):
                z, _ = model(full(xf), f)
                return (y - quantity(mode, z)) / sig_fixed

            sol = least_squares(residuals, x_opt[free], method="lm", x_scale="jac",
                                xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=100000)
            change = np.max(np.abs(full(sol.x) - x_opt) / np.abs(x_opt))
            x_opt = full(sol.x)
            if change < 1e-14:
                break
    else:
        x_opt = x_base
    z, dz = model(x_opt, f)
    sig = sigmas(mode, weight, scale, y, z)
    jac = quantity_jacobian(mode, z, dz)[free].T / sig[:, None]
    cov = np.linalg.inv(jac.T @ jac)
    errors = [0.0] * len(names)
    for k, i in enumerate(free):
        errors[i] = math.sqrt(cov[k, k])
    values = external(names, x_opt)
    return values, errors


def phase_case(circuit, data, weight, noisy, scale):
    """The phase depends only on k = R2/R1 and tau = R2 C1 of R1+R2*C1."""
    _, _, (r1, r2, c1), _ = circuit
    z_data = data[:, 0] + 1j * data[:, 1]
    w = w_of(data[:, 2])
    y = np.degrees(np.angle(z_data))
    sig = scale * (np.ones(y.shape) if weight == 0 else np.abs(y))
    x0 = np.array([r2 / r1, r2 * c1])

    def residuals(x):
        return (y - np.degrees(np.angle(1 + x[0] / (1 + 1j * w * x[1])))) / sig

    if noisy:
        x0 = least_squares(residuals, x0, method="lm", x_scale="jac", xtol=1e-15, ftol=1e-15,
                           gtol=1e-15, max_nfev=100000).x
    return [x0[0], x0[1], 0.0], [0.0, 0.0, 0.0]


def make_data(circuit, noisy, rng):
    equation, names, generating, _ = circuit
    z, _ = rc_model(names)(internal(names, generating), FREQUENCIES)
    if noisy:
        z = z.real * (1 + NOISE * rng.standard_normal(z.shape)) + 1j * z.imag * (
            1 + NOISE * rng.standard_normal(z.shape))
    return np.column_stack([z.real, z.imag, FREQUENCIES])


# ---- a measured-like spectrum -------------------------------------------------------------
# A battery's two depressed arcs (constant-phase elements) behind its series resistance, with
# 0.5 % noise on each part. No circuit of resistors and capacitors matches it, so the optimum
# leaves a residual and lies where the fit has to find it; the fits start 30 % off it, in the
# directions that BATTERY_STARTS gives (+1: 30 % above, -1: 30 % below).
BATTERY_FREQUENCIES = np.logspace(5, -2, 50)
BATTERY_NOISE = 0.005
BATTERY_SEED = 3
BATTERY_CIRCUITS = [
    # equation, parameter names, a start for scipy near the optimum
    ("R1+R2*C1", ["R1", "R2", "C1"], [0.2, 0.03, 1e-3]),
    ("R1+R2*C1+R3*C2", ["R1", "R2", "R3", "C1", "C2"], [0.2, 0.0077, 0.021, 3.2e-3, 9.4e-5]),
]
BATTERY_STARTS = [
    [1, 1, 1, 1, 1], [-1, -1, -1, -1, -1], [1, -1, 1, -1, 1], [-1, 1, -1, 1, -1],
    [1, 1, -1, -1, 1], [-1, -1, 1, 1, -1], [1, -1, -1, 1, -1], [-1, 1, 1, -1, 1],
]


def battery_data():
    f = BATTERY_FREQUENCIES
    z = (0.163 + par(0.0314, z_element("Q", f, 3.9e-4, 0.65))
         + par(0.0344, z_element("Q", f, 2.0e-5, 0.5)))
    rng = np.random.default_rng(BATTERY_SEED)
    z = z.real * (1 + BATTERY_NOISE * rng.standard_normal(z.shape)) + 1j * z.imag * (
        1 + BATTERY_NOISE * rng.standard_normal(z.shape))
    return np.column_stack([z.real, z.imag, f])


def battery_optimum(circuit, data):
    """scipy's optimum of optimize mode 0, weight mode 0, from the guess and from every start."""
    equation, names, guess = circuit
    model = rc_model(names)
    z_data = data[:, 0] + 1j * data[:, 1]
    f = data[:, 2]
    scale = SCALE_FACTOR * np.mean(np.abs(z_data))
    y = quantity(0, z_data)

    def residuals(x):
        return (y - quantity(0, model(x, f)[0])) / scale

    def jacobian(x):
        z, dz = model(x, f)
        return -quantity_jacobian(0, z, dz).T / scale

    def solve(x0):
        x = least_squares(residuals, x0, jac=jacobian, method="lm", x_scale="jac", xtol=1e-15,
                          ftol=1e-15, gtol=1e-15, max_nfev=100000).x
        # scipy stops where chi-square no longer falls in double precision, which along the
        # optimum's flattest direction leaves the parameters uncertain to about 1e-7. Gauss-
        # Newton steps from the gradient itself go on to where it vanishes.
        for _ in range(50):
            step = np.linalg.lstsq(jacobian(x), residuals(x), rcond=None)[0]
            x = x - step
            if np.max(np.abs(step / x)) < 1e-14:
                break
        return x

    x_opt = solve(np.array(guess))
    for signs in BATTERY_STARTS:
        x = solve(x_opt * (1 + 0.3 * np.array(signs[:len(names)])))
        if np.max(np.abs(x / x_opt - 1)) > 1e-9:
            raise RuntimeError("%s: scipy ends elsewhere from %s" % (equation, signs))
    z, dz = model(x_opt, f)
    jac = quantity_jacobian(0, z, dz).T / scale
    cov = np.linalg.inv(jac.T @ jac)
    return list(x_opt), [math.sqrt(cov[k, k]) for k in range(len(names))]


# ---- a spectrum whose second arc the data hardly determine --------------------------------
# 21 points of the two-RC circuit at the optimum of a measured spectrum, with seeded noise on
# each part scaled until the least-squares optimum leaves the measured residual sum (ohm^2,
# optimize mode 0, weight mode 0). The small second arc lies under the first, so from some
# starts a fit drives R3 or C2 out of range instead of finding it.
TWO_RC_MEASURED = [150.0158, 488.6245, 15.40778, 3.14676e-08, 2.008209e-06]
TWO_RC_RESIDUAL_SUM = 110.8335
TWO_RC_FREQUENCIES = np.logspace(7, 2, 21)
TWO_RC_SEED = 5


def two_rc_data():
    """The noisy spectrum and scipy's optimum from the measured values."""
    names = ["R1", "R2", "R3", "C1", "C2"]
    model = rc_model(names)
    f = TWO_RC_FREQUENCIES
    ideal = quantity(0, model(np.array(TWO_RC_MEASURED), f)[0])
    noise = np.random.default_rng(TWO_RC_SEED).standard_normal(ideal.shape) * np.abs(ideal)
    size = 0.005
    for _ in range(20):
        y = ideal + size * noise

        def residuals(x):
            return y - quantity(0, model(x, f)[0])

        x = least_squares(residuals, np.array(TWO_RC_MEASURED), method="lm", x_scale="jac",
                          xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=100000).x
        size *= math.sqrt(TWO_RC_RESIDUAL_SUM / np.sum(residuals(x) ** 2))
    n = len(f)
    return np.column_stack([y[:n], y[n:], f]), list(x)


# ---- the same circuit with 1 % noise, where a fit crawls ---------------------------------
# The two-RC circuit at the measured values with 1 % noise on each part (seeds 1, 2 and 4). The
# second arc hides in the first, so chi-square falls so slowly along the valley between them
# that a fit from the generating values runs out of steps before it ends by its own rule.
HIDDEN_ARC_SEEDS = [1, 2, 4]


def hidden_arc_sets():
    """Per seed the noisy spectrum and scipy's optimum from the generating values."""
    names = ["R1", "R2", "R3", "C1", "C2"]
    model = rc_model(names)
    f = TWO_RC_FREQUENCIES
    generating = np.array(TWO_RC_MEASURED)
    sets = []
    for seed in HIDDEN_ARC_SEEDS:
        z, _ = model(generating, f)
        rng = np.random.default_rng(seed)
        z = z.real * (1 + NOISE * rng.standard_normal(z.shape)) + 1j * z.imag * (
            1 + NOISE * rng.standard_normal(z.shape))
        y = quantity(0, z)

        def residuals(x):
            return y - quantity(0, model(x, f)[0])

        def jacobian(x):
            zz, dz = model(x, f)
            return -quantity_jacobian(0, zz, dz).T

        def solve(x0):
            # In the logarithms of the values, which spread over ten decades: in the values
            # themselves scipy stops short of the optimum along the valley between the arcs.
            u = least_squares(lambda u: residuals(np.exp(u)), np.log(x0),
                              jac=lambda u: jacobian(np.exp(u)) * np.exp(u), method="lm",
                              xtol=1e-15, ftol=1e-15, gtol=1e-15, max_nfev=100000).x
            return np.exp(u)

        x_opt = solve(generating)
        # The arcs are interchangeable: an optimum is the same with R2, C1 and R3, C2 swapped.
        x_other = solve(generating * 1.3)
        if (x_other[1] < x_other[2]) != (x_opt[1] < x_opt[2]):
            x_other = x_other[[0, 2, 1, 4, 3]]
        if np.max(np.abs(x_other / x_opt - 1)) > 1e-5:
            raise RuntimeError("hidden arc seed %d: %s and %s" % (seed, x_opt, x_other))
        sets.append((np.column_stack([z.real, z.imag, f]), list(x_opt),
                     float(np.sum(residuals(x_opt) ** 2))))
    return sets


# ---- start-value estimation ------------------------------------------------------------------

def line(x, y):
    n = len(x)
    d = n * np.sum(x * x) - np.sum(x) ** 2
    if abs(d) < 1e-15:
        d = 1e-15
    b1 = (n * np.sum(x * y) - np.sum(x) * np.sum(y)) / d
    b0 = (np.sum(x * x) * np.sum(y) - np.sum(x) * np.sum(x * y)) / d
    return b0, b1


def remove_parallel(re, im, r):
    m2 = re * re + im * im
    g = re / m2 - 1 / r
    b = im / m2
    d = g * g + b * b
    return g / d, b / d


def extreme(f, highest):
    best = 1
    for i in range(len(f)):
        if (f[i] > f[best]) if highest else (f[i] < f[best]):
            best = i
    return best


def cpe_of_admittance(g, b, w):
    """N, Q and 1/R of 1/R + (j w Q)^N from the admittance G - jB of R parallel to Q.

    The imaginary part of the admittance, -B = (w Q)^N sin(N pi/2), does not depend on R: a
    line through (ln w, ln(-B)) has the slope N; its intercept is N ln Q + ln sin(N pi/2).
    1/R is what the real part holds beyond the CPE's at the lowest frequency.
    """
    slope, intercept = np.polyfit(np.log(w), np.log(-b), 1)
    n = slope
    q = math.exp((intercept - math.log(math.sin(n * math.pi / 2))) / n)
    low = extreme(w, False)
    inverse_r = g[low] - (w[low] * q) ** n * math.cos(n * math.pi / 2)
    return n, q, inverse_r


def estimate_rq_parallel(data):
    re, im, f = data[:, 0], data[:, 1], data[:, 2]
    m2 = re * re + im * im
    n, q, inverse_r = cpe_of_admittance(re / m2, im / m2, w_of(f))
    return [1 / inverse_r, q, n]


def estimate_r_rq(data):
    re, im, f = data[:, 0].copy(), data[:, 1], data[:, 2]
    rs = re[extreme(f, True)]
    re = re - rs
    m2 = re * re + im * im
    n, q, inverse_r = cpe_of_admittance(re / m2, im / m2, w_of(f))
    return [rs, 1 / inverse_r, q, n]


START_CASES = [
    # code, impedance of the ideal data, generating values in output order
    ("RC", lambda f: 100 + z_element("C", f, 1e-6), [100.0, 1e-6]),
    ("(RC)", lambda f: par(100, z_element("C", f, 1e-6)), [100.0, 1e-6]),
    ("RQ", lambda f: 100 + z_element("Q", f, 1e-5, 0.8), [100.0, 1e-5, 0.8]),
    ("(RQ)", lambda f: par(100, z_element("Q", f, 1e-5, 0.8)), [100.0, 1e-5, 0.8]),
    ("R(RC)", lambda f: 50 + par(200, z_element("C", f, 2e-6)), [50.0, 200.0, 2e-6]),
    ("R(RQ)", lambda f: 20 + par(500, z_element("Q", f, 1e-5, 0.9)), [20.0, 500.0, 1e-5, 0.9]),
]

# ---- output ------------------------------------------------------------------------------


def ld(x):
    return repr(float(x)) + "L"


def ld_list(xs):
    return "{" + ", ".join(ld(x) for x in xs) + "}"


def points_text(data):
    return ",\n".join("    {%s, %s, %s}" % (ld(r), ld(i), ld(f)) for r, i, f in data)


def main():
    rng = np.random.default_rng(SEED)
    out = []
    emit = out.append
    emit("#pragma once")
    emit("// Generated by tools/make_fit_reference.py; do not edit. Values from numpy and scipy.")
    emit("")
    emit("#include <array>")
    emit("")
    emit("namespace fit_reference {")
    emit("")
    emit("struct Point {\n    long double re;\n    long double im;\n    long double f;\n};")
    emit("")
    emit("// Element impedance at f: main value v, companion c (N, t, o or g).")
    emit("struct ElementCase {\n    char letter;\n    long double f;\n    long double v;\n"
         "    long double c;\n    long double re;\n    long double im;\n};")
    emit("inline constexpr ElementCase kElements[] = {")
    for letter, f, v, c in ELEMENT_CASES:
        z = complex(z_element(letter, f, v, c))
        emit("    {'%s', %s, %s, %s, %s, %s}," % (letter, ld(f), ld(v), ld(c), ld(z.real),
                                               ld(z.imag)))
    emit("};")
    emit("")
    emit("struct NamedValue {\n    const char* name;\n    long double value;\n};")
    emit("struct EquationCase {\n    const char* equation;\n    std::array<NamedValue, 5> values;"
         "  // unused slots have no name\n    long double f;\n    long double re;\n"
         "    long double im;\n};")
    emit("inline constexpr EquationCase kEquations[] = {")
    for equation, values, f, formula in EQUATION_CASES:
        z = complex(formula(values, f))
        named = ", ".join('{"%s", %s}' % (k, ld(v)) for k, v in values.items())
        emit('    {"%s", {{%s}}, %s, %s, %s},' % (equation, named, ld(f), ld(z.real), ld(z.imag)))
    emit("};")
    emit("")

    emit("// Synthetic data: 60 frequencies, noise-free or with 1 % noise on each part.")
    emit("struct DataSet {\n    const char* equation;\n    bool noisy;\n    int parameters;\n"
         "    std::array<long double, 5> generating;\n    std::array<long double, 5> start;\n"
         "    const Point* points;\n    int count;\n};")
    sets = []
    for ci, circuit in enumerate(CIRCUITS):
        for noisy in (False, True):
            data = make_data(circuit, noisy, rng)
            sets.append((ci, noisy, data))
            emit("inline constexpr Point kPoints%d%s[] = {" % (ci, "Noisy" if noisy else "Ideal"))
            emit(points_text(data))
            emit("};")
    battery = battery_data()
    emit("// A battery's spectrum: two depressed arcs with 0.5 % noise, which no RC circuit matches.")
    emit("inline constexpr Point kPointsBattery[] = {")
    emit(points_text(battery))
    emit("};")
    pad = lambda xs: list(xs) + [0.0] * (5 - len(xs))
    emit("// The battery's sets hold scipy's optimum as their generating values and start 30 % off it.")
    emit("inline constexpr DataSet kDataSets[] = {")
    for ci, noisy, data in sets:
        equation, names, generating, factors = CIRCUITS[ci]
        start = [g * k for g, k in zip(generating, factors)]
        emit('    {"%s", %s, %d, %s, %s, kPoints%d%s, %d},' % (
            equation, "true" if noisy else "false", len(names), ld_list(pad(generating)),
            ld_list(pad(start)), ci, "Noisy" if noisy else "Ideal", len(data)))
    battery_fits = []
    for circuit in BATTERY_CIRCUITS:
        equation, names, _ = circuit
        optimum, errors = battery_optimum(circuit, battery)
        for signs in BATTERY_STARTS:
            start = [v * (1 + 0.3 * k) for v, k in zip(optimum, signs)]
            battery_fits.append((len(sets) + len(battery_fits), optimum, errors))
            emit('    {"%s", true, %d, %s, %s, kPointsBattery, %d},' % (
                equation, len(names), ld_list(pad(optimum)), ld_list(pad(start)), len(battery)))
    emit("};")
    emit("")
    emit("// Where Fit must end from the start set: the generating values (noise-free) or the")
    emit("// least-squares optimum (noisy), with the formal errors at that point (0: not compared).")
    emit("// In optimize mode 4 expected holds R2/R1 and R2*C1.")
    emit("struct FitCase {\n    int dataSet;\n    int optimizeMode;\n    int weightMode;\n"
         "    std::array<long double, 5> expected;\n    std::array<long double, 5> errors;\n};")
    emit("inline constexpr FitCase kFits[] = {")
    for si, (ci, noisy, data) in enumerate(sets):
        circuit = CIRCUITS[ci]
        modes = [0, 1, 2, 3] + ([4] if circuit[0] == "R1+R2*C1" else [])
        for mode in modes:
            for weight in ([0, 1, 2] if mode != 4 or not noisy else [0, 2]):
                values, errors = fit_case(circuit, data, mode, weight, noisy)
                pad = lambda xs: list(xs) + [0.0] * (5 - len(xs))
                emit("    {%d, %d, %d, %s, %s}," % (si, mode, weight, ld_list(pad(values)),
                                                  ld_list(pad(errors))))
    for si, optimum, errors in battery_fits:
        emit("    {%d, 0, 0, %s, %s}," % (si, ld_list(pad(optimum)), ld_list(pad(errors))))
    emit("};")
    emit("")
    emit("// Ideal data for the start-value estimation, what it must give (the values of the")
    emit("// estimation formulas, computed apart) and the generating values a fit must reach.")
    emit("struct StartCase {\n    const char* code;\n    std::array<long double, 4> expected;\n"
         "    std::array<long double, 4> generating;\n    int outputs;\n"
         "    const Point* points;\n    int count;\n};")
    # Ideal data that a fit data set already holds is referred to, not written again.
    arrays = []
    for k, (code, formula, generating) in enumerate(START_CASES):
        z = formula(FREQUENCIES)
        data = np.column_stack([z.real, z.imag, FREQUENCIES])
        same = [ci for ci, noisy, d in sets if not noisy and np.allclose(d, data, rtol=1e-13, atol=0)]
        if same:
            arrays.append("kPoints%dIdeal" % same[0])
            continue
        arrays.append("kStartPoints%d" % k)
        emit("inline constexpr Point kStartPoints%d[] = {" % k)
        emit(points_text(data))
        emit("};")
    emit("inline constexpr StartCase kStarts[] = {")
    for k, (code, formula, generating) in enumerate(START_CASES):
        z = formula(FREQUENCIES)
        data = np.column_stack([z.real, z.imag, FREQUENCIES])
        estimated = generating
        if code == "(RQ)":
            estimated = estimate_rq_parallel(data)
        elif code == "R(RQ)":
            estimated = estimate_r_rq(data)
        pad = lambda xs: list(xs) + [0.0] * (4 - len(xs))
        emit('    {"%s", %s, %s, %d, %s, %d},' % (code, ld_list(pad(estimated)),
                                                  ld_list(pad(generating)), len(generating),
                                                  arrays[k], len(data)))
    emit("};")
    emit("")
    two_rc, two_rc_optimum = two_rc_data()
    emit("// 21 points of R1+R2*C1+R3*C2 at a measured optimum with seeded noise, scaled so that")
    emit("// the optimum leaves a residual sum of %s ohm^2 (optimize mode 0, weight mode 0)."
         % TWO_RC_RESIDUAL_SUM)
    emit("inline constexpr Point kPointsTwoRc[] = {")
    emit(points_text(two_rc))
    emit("};")
    emit("// scipy's optimum of kPointsTwoRc from the measured values: R1, R2, R3, C1, C2.")
    emit("inline constexpr std::array<long double, 5> kTwoRcOptimum = %s;" % ld_list(two_rc_optimum))
    emit("inline constexpr long double kTwoRcResidualSum = %s;" % ld(TWO_RC_RESIDUAL_SUM))
    emit("")
    emit("// R1+R2*C1+R3*C2 at the same measured values, 21 points with 1 %% noise on each part")
    emit("// (seeds %s): per seed the points, scipy's optimum (R1, R2, R3, C1, C2) and its"
         % ", ".join(str(k) for k in HIDDEN_ARC_SEEDS))
    emit("// residual sum in ohm^2.")
    emit("struct HiddenArcSet {\n    const Point* points;\n    int count;\n"
         "    std::array<long double, 5> optimum;\n    long double residualSum;\n};")
    hidden = hidden_arc_sets()
    for seed, (data, _, _) in zip(HIDDEN_ARC_SEEDS, hidden):
        emit("inline constexpr Point kPointsHiddenArc%d[] = {" % seed)
        emit(points_text(data))
        emit("};")
    emit("inline constexpr std::array<long double, 5> kHiddenArcGenerating = %s;"
         % ld_list(TWO_RC_MEASURED))
    emit("inline constexpr HiddenArcSet kHiddenArcs[] = {")
    for seed, (data, optimum, residual_sum) in zip(HIDDEN_ARC_SEEDS, hidden):
        emit("    {kPointsHiddenArc%d, %d, %s, %s}," % (seed, len(data), ld_list(optimum),
                                                      ld(residual_sum)))
    emit("};")
    emit("")
    emit("}  // namespace fit_reference")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as fh:
        fh.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
