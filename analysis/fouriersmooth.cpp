#include "analysis/fouriersmooth.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "graph/z_lists.h"
#include "platform/errors.h"
#include "platform/extended.h"
#include "platform/number_text.h"

namespace {

// The rows of a line lie back to back in one block, each value as its 10-byte extended image;
// the transform works on them in place.
class ComplexColumns {
public:
    ComplexColumns(std::uint8_t* firstRow, std::size_t rowSize, std::size_t reOffset,
                   std::size_t imOffset)
        : base_(firstRow), rowSize_(rowSize), reOffset_(reOffset), imOffset_(imOffset) {}

    long double Re(std::size_t i) const { return Load(base_ + i * rowSize_ + reOffset_); }
    long double Im(std::size_t i) const { return Load(base_ + i * rowSize_ + imOffset_); }
    void Set(std::size_t i, long double re, long double im) {
        Store(base_ + i * rowSize_ + reOffset_, re);
        Store(base_ + i * rowSize_ + imOffset_, im);
    }

    // Exchanges the complex values of rows i and j as raw images.
    void Swap(std::size_t i, std::size_t j) {
        SwapImages(base_ + i * rowSize_ + reOffset_, base_ + j * rowSize_ + reOffset_);
        SwapImages(base_ + i * rowSize_ + imOffset_, base_ + j * rowSize_ + imOffset_);
    }

private:
    static void SwapImages(std::uint8_t* a, std::uint8_t* b) {
        std::uint8_t held[platform::kExtendedBytes];
        std::memcpy(held, a, platform::kExtendedBytes);
        std::memcpy(a, b, platform::kExtendedBytes);
        std::memcpy(b, held, platform::kExtendedBytes);
    }

    // An x87 load or store moves exactly the 10 bytes of the stored image, from any address.
    // Going through memcpy instead costs a stalled store-to-load forward on every value, which
    // made the transform three times slower. The sanitizer would count a whole 16-byte long
    // double here; FFT has checked that every row it touches lies inside the block.
    using ExtendedImage = long double __attribute__((aligned(1), may_alias));
    __attribute__((no_sanitize("address"))) static long double Load(const std::uint8_t* at) {
        return *reinterpret_cast<const ExtendedImage*>(at);
    }
    __attribute__((no_sanitize("address"))) static void Store(std::uint8_t* at, long double v) {
        *reinterpret_cast<ExtendedImage*>(at) = v;
    }

    std::uint8_t* base_;
    std::size_t rowSize_;
    std::size_t reOffset_;
    std::size_t imOffset_;
};

void CheckColumn(const TZtextendedList& line, int column) {
    if (column < 1 || column > line.Columns()) throw platform::RangeError();
}

long double WindowWeight(int type, long double t) {
    constexpr long double kPi = std::numbers::pi_v<long double>;
    switch (type) {
        case 0:
            return 1.0L;
        case 1:
            return 1.0L - t;
        case 2:
            return 1.0L - t * t;
        case 3:
            return (std::cos(kPi * t) + 1.0L) * 0.5L;
        case 4:
            return 0.46L * std::cos(kPi * t) + 0.54L;
        case 5:
            return 0.42L + 0.5L * std::cos(kPi * t) + 0.08L * std::cos(2.0L * kPi * t);
        default:
            throw platform::RangeError();
    }
}

}  // namespace

void FFT(TZtextendedList& line, int reColumn, int imColumn, int sign) {
    CheckColumn(line, reColumn);
    CheckColumn(line, imColumn);
    const std::int32_t count = line.Count();
    if (sign != 1 && sign != -1)
        throw FftArgumentError("FFT direction " + platform::IntToStr(sign) +
                               " is invalid: use 1 (forward) or -1 (inverse)");
    if (count == 0) return;
    if ((count & (count - 1)) != 0) {
        std::int64_t padded = 1;
        while (padded < count) padded *= 2;
        throw FftArgumentError("cannot transform " + platform::IntToStr(count) +
                               " rows: the FFT needs a power of two (pad the line to " +
                               platform::IntToStr(padded) + " rows)");
    }
    const std::size_t m = static_cast<std::size_t>(count);
    const std::size_t elementSize = static_cast<std::size_t>(line.ElementSize());
    line.RowPointer(count);  // the whole range lies inside the block
    ComplexColumns x(line.RowPointer(1), static_cast<std::size_t>(line.RowSize()),
                     static_cast<std::size_t>(reColumn - 1) * elementSize,
                     static_cast<std::size_t>(imColumn - 1) * elementSize);

    // Bit-reversed order of the 0-based positions.
    for (std::size_t i = 0, j = 0; i < m; ++i) {
        if (j > i) x.Swap(i, j);
        std::size_t bit = m >> 1;
        while (bit != 0 && (j & bit) != 0) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }

    // Butterflies. The twiddle factors of a stage come from one sine pair and the recurrence;
    // they are tabled per stage so that the butterflies can run block by block through the
    // rows instead of striding across the whole line once per factor.
    constexpr long double kPi = std::numbers::pi_v<long double>;
    std::vector<std::pair<long double, long double>> twiddles(m / 2);
    for (std::size_t mmax = 1; mmax < m; mmax *= 2) {
        const long double theta = kPi / (static_cast<long double>(sign) * mmax);
        const long double half = std::sin(0.5L * theta);
        const long double wpr = -2.0L * half * half;
        const long double wpi = std::sin(theta);
        long double wr = 1.0L;
        long double wi = 0.0L;
        for (std::size_t s = 0; s < mmax; ++s) {
            twiddles[s] = {wr, wi};
            const long double previous = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + previous * wpi + wi;
        }
        for (std::size_t block = 0; block < m; block += 2 * mmax) {
            for (std::size_t s = 0; s < mmax; ++s) {
                const auto [twr, twi] = twiddles[s];
                const std::size_t i = block + s;
                const std::size_t j = i + mmax;
                const long double reJ = x.Re(j);
                const long double imJ = x.Im(j);
                const long double tr = twr * reJ - twi * imJ;
                const long double ti = twr * imJ + twi * reJ;
                const long double reI = x.Re(i);
                const long double imI = x.Im(i);
                x.Set(j, reI - tr, imI - ti);
                x.Set(i, reI + tr, imI + ti);
            }
        }
    }
    // An overflow anywhere carries through to the result as infinity or NaN.
    for (std::size_t i = 0; i < m; ++i) {
        CheckedValue(x.Re(i));
        CheckedValue(x.Im(i));
    }
}

void WindowAndDetrend(int type, bool subtractBaseline, TZtextendedList& line) {
    if (type < 0 || type > 5) throw platform::RangeError();
    const std::int32_t n = line.Count();
    if (n < 11) return;
    if (subtractBaseline) {
        for (int column = 2; column <= 3; ++column) {
            long double meanEnd = 0.0L;
            for (std::int32_t r = n - 9; r <= n; ++r) meanEnd += line.Get(column, r) / 10.0L;
            long double meanStart = 0.0L;
            for (std::int32_t r = 1; r <= 10; ++r) meanStart += line.Get(column, r) / 10.0L;
            const long double slope =
                CheckedValue((meanEnd - meanStart) / static_cast<long double>(n - 10));
            for (std::int32_t r = 1; r <= n; ++r)
                line.Put(column, r, CheckedValue(line.Get(column, r) - (r * slope + meanStart)));
        }
    }
    const std::int32_t h = n / 2;
    const long double floor = 1.0L / h;
    for (std::int32_t i = 1; i <= h; ++i) {
        long double w = WindowWeight(type, 1.0L - static_cast<long double>(i) / h);
        if (std::fabs(w) < floor) w = floor;
        for (int column = 2; column <= 3; ++column) {
            line.Put(column, i, line.Get(column, i) * w);
            line.Put(column, n - i + 1, line.Get(column, n - i + 1) * w);
        }
    }
}

void ApplyWindow(int /*type*/, bool /*flag*/, TZtextendedList& /*line*/) {}
