#pragma once

#include <cstddef>
#include <cstdint>

// The in-place radix-2 transform behind FFT, on `count` complex values (a power of two) kept as
// 10-byte extended images: the real part of value i (0-based) at firstRow + i * rowSize +
// reOffset, the imaginary part at firstRow + i * rowSize + imOffset.
// X(k) = sum over j of x(j) exp(+2 pi i sign j k / count), unscaled, rounded exactly as the plain
// radix-2 transform over bit-reversed input rounds it. When a result overflows or is not a
// number the transformed values stay stored and it throws FloatOverflowError or
// InvalidOperationError for the first such value. The caller has checked sign, count and that
// all count rows lie inside one block.
void TransformExtendedColumns(std::uint8_t* firstRow, std::size_t count, std::size_t rowSize,
                              std::size_t reOffset, std::size_t imOffset, int sign);
