#pragma once

#include <cstdlib>
#include <string_view>

namespace bench_support {

// Set to 1 by the test script's run of every benchmark once, which only checks that each runs
// to its end; its timings mean nothing, so the heaviest set-ups may be small there.
inline constexpr const char* kSmallRunVariable = "KELVO_BENCH_SMALL";

// `full`, the size the figures are measured at, unless this is the small run: then `small`.
template <typename T>
T RunSize(T full, T small) {
    const char* value = std::getenv(kSmallRunVariable);
    return value != nullptr && std::string_view(value) == "1" ? small : full;
}

}  // namespace bench_support
