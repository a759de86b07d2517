#pragma once

#include <span>
#include <string>
#include <vector>

// The duration check of the multi-pulse builder: the levels of one pulse must last less than
// 600 ms together, and the whole pulse (levels and delay) less than 2.5 s. The check only
// informs; the definition is stored whatever it says. Plain values in milliseconds.

inline constexpr double kMaxLevelsDurationMs = 600;
inline constexpr double kMaxPulseDurationMs = 2500;

// The messages for the periods of the levels shown (level 1 first) and the delay: none when
// both sums are within their limits (a sum equal to its limit passes).
std::vector<std::string> PulseDurationMessages(std::span<const double> levelPeriodsMs,
                                               double delayMs);
