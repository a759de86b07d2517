/*
 * Sums the level periods and tests that sum, without and then with the delay, against the two
 * limits.
 */
#include "parameters/pulse_builder_rules.h"

std::vector<std::string> PulseDurationMessages(std::span<const double> levelPeriodsMs,
                                               double delayMs) {
    double levels = 0;
    for (double period : levelPeriodsMs) levels += period;
    std::vector<std::string> messages;
    if (levels > kMaxLevelsDurationMs)
        messages.emplace_back("Error: total duration Levels must be < 600ms");
    // Independent of the first test: 700 ms of levels plus 2000 ms delay gives both messages.
    if (levels + delayMs > kMaxPulseDurationMs)
        messages.emplace_back("Error: total duration must be < 2.5s");
    return messages;
}
