#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/errors.h"

// A fixed-size field numbered 1..N, like the program's data options, header values and hidden
// curve flags: element i is [i], and an index outside 1..N is platform::RangeError, never a
// read or write beside the array. An aggregate, so {a, b, c} fills elements 1, 2, 3; iterating
// runs from element 1 to element N.
template <class T, std::size_t N>
struct OneBasedArray {
    using value_type = T;
    using iterator = typename std::array<T, N>::iterator;
    using const_iterator = typename std::array<T, N>::const_iterator;

    std::array<T, N> elements{};  // element i at [i - 1]; public only to keep this an aggregate

    // i is 1-based.
    T& operator[](std::int32_t i) { return elements[Slot(i)]; }
    const T& operator[](std::int32_t i) const { return elements[Slot(i)]; }

    static constexpr std::size_t size() { return N; }
    iterator begin() { return elements.begin(); }
    iterator end() { return elements.end(); }
    const_iterator begin() const { return elements.begin(); }
    const_iterator end() const { return elements.end(); }

    friend bool operator==(const OneBasedArray&, const OneBasedArray&) = default;

private:
    static std::size_t Slot(std::int32_t i) {
        if (i < 1 || static_cast<std::size_t>(i) > N) throw platform::RangeError();
        return static_cast<std::size_t>(i - 1);
    }
};
