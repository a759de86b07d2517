#pragma once

#include <cstdint>
#include <span>

// The maximum-entropy (all-poles) power spectrum of a sample series: prediction coefficients by
// Burg's method and the spectrum they give at one frequency. Part of the fouriersmooth unit;
// stateless.

// The longest series BurgCoefficients takes (its work series hold n - 1 values).
inline constexpr std::int32_t kBurgMaxSamples = 128001;
// The most poles BurgCoefficients computes.
inline constexpr std::int32_t kBurgMaxPoles = 1000;

// Burg's prediction coefficients of order m for samples[1..n] (position 0 is not read):
// d[1..m] (position 0 is not written) and the model's residual power pm. pm starts as the mean
// square of the samples and shrinks by the factor 1 - d[k]^2 at every order k. An order without
// residual signal (all samples 0, or k >= n) ends the recursion there: d[k..m] := 0 and pm keeps
// the value reached, so the model stays the one of order k - 1. m < 1 leaves d untouched.
// Throws platform::RangeError, before anything is written, for n - 1 above 128000, m above 1000,
// samples shorter than n + 1 positions or d shorter than m + 1 positions, and EMathError for
// n < 1 or a sum that overflows.
void BurgCoefficients(std::span<const double> samples, std::int32_t n, std::int32_t m,
                      long double& pm, std::span<long double> d);

// The maximum-entropy power 100 pm / |1 - sum d[k] exp(2 pi i k fdt)|^2 of the coefficients
// d[1..m] at the frequency fdt given as a fraction of the sampling frequency (0 .. 0.5 is the
// band up to the Nyquist frequency). The factor 100 is part of the program's scale. Throws
// platform::RangeError for d shorter than m + 1 positions and EMathError when the denominator
// vanishes.
long double MemPowerAt(std::span<const long double> d, std::int32_t m, long double pm,
                       long double fdt);
