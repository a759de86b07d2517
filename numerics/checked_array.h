#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/errors.h"

// Checked element access for the numeric routines: a position outside the array raises
// platform::RangeError instead of reading or writing past it. Positions are 0-based.
template <class T>
T& At(std::span<T> values, std::int64_t position) {
    if (position < 0 || position >= static_cast<std::int64_t>(values.size()))
        throw platform::RangeError();
    return values[static_cast<std::size_t>(position)];
}

template <class T>
T& At(std::vector<T>& values, std::int64_t position) {
    return At(std::span<T>(values), position);
}

template <class T>
const T& At(const std::vector<T>& values, std::int64_t position) {
    return At(std::span<const T>(values), position);
}
