/*
 * Reads a pulse definition by parameter name from its child set, either to write back two derived
 * timing values or to fold the samples of one pulse into a single number. Both operations pass
 * through IndexedDefinition first, so names are looked up in a freshly rebuilt index, and both cap
 * the level count at kMaxLevels.
 */
#include "parameters/pbuilder.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "parameters/g_database.h"

namespace {

// Levels that have a period, a potential and a weight of their own.
constexpr std::int32_t kMaxLevels = 5;

// Null when the parameter has no child set; the pointer is borrowed, as ChildSet keeps ownership.
Tmethodparameters* IndexedDefinition(Tmethodparameter& pulseDefinition) {
    Tmethodparameters* set = pulseDefinition.ChildSet.get();
    if (set != nullptr) set->RebuildIndex();
    return set;
}

std::string Numbered(const char* stem, std::int32_t i) { return stem + std::to_string(i); }

}  // namespace

void Pbuilder::UpdatePulseTiming(Tmethodparameter& pulseDefinition) {
    Tmethodparameters* set = IndexedDefinition(pulseDefinition);
    if (set == nullptr) return;
    const std::int32_t levels = std::min(set->ParamByName("Nlevels").Working.IntValue, kMaxLevels);
    const double delayMs = set->ParamByName("DelayTime").Working.Value;
    double totalMs = delayMs;
    double shortestMs = delayMs;
    for (std::int32_t i = 1; i <= levels; ++i) {
        const double periodMs = set->ParamByName(Numbered("t", i)).Working.Value;
        totalMs += periodMs;
        shortestMs = std::min(shortestMs, periodMs);
    }
    // A delay of 100 ms with periods 50 and 20 gives 170 ms, stored as 0.17 s, and a shortest time
    // of 20 ms.
    set->ParamByName("interval").Working.Value = totalMs / 1000.0;
    set->ParamByName("PulseTime").Working.Value = shortestMs;
}

double Pbuilder::CombineLevelSamples(Tmethodparameter& pulseDefinition,
                                     std::span<const double> samples) {
    Tmethodparameters* set = IndexedDefinition(pulseDefinition);
    if (set == nullptr) return 0;
    const std::int32_t levels = set->ParamByName("Nlevels").Working.IntValue;
    // Element 0 belongs to the delay, so the highest level with a sample is size - 1. Three levels
    // with two samples give 1; no samples give -1, which skips the loop.
    const std::int32_t last =
        std::min({levels, kMaxLevels, static_cast<std::int32_t>(samples.size()) - 1});
    double sum = 0;
    for (std::int32_t i = 0; i <= last; ++i) {
        const double sample = samples[static_cast<std::size_t>(i)];
        // Samples 5 and 8 with choices 1 and 0 give -5 + 8 = 3.
        switch (std::max(set->ParamByName(Numbered("Xdata", i)).Working.IntValue, 0)) {
            case 0:
                sum += sample;
                break;
            case 1:
                sum -= sample;
                break;
            case 3:
                sum += 0.5 * sample;
                break;
            case 4:
                sum -= 0.5 * sample;
                break;
            default:  // 2 "0" and anything unknown take no part
                break;
        }
    }
    return sum;
}
