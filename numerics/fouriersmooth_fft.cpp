#include "numerics/fouriersmooth_fft.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/checked_math.h"
#include "platform/extended.h"

// The butterflies are those of the textbook radix-2 transform, each with the same operands and
// the same twiddle factor, so every value rounds as there; only their order and where the values
// wait between stages differ. Loading and storing a 10-byte image costs several times the
// arithmetic of a butterfly, so the values wait in a scratch buffer as pairs of doubles, and the
// rows are read and written twice in all: once for the first stages, block by block, and once
// for the remaining stages, a few columns at a time. A pair of doubles holds every extended value
// within a double's range exactly; a block or group whose values left that range raises a
// floating-point flag and is transformed again in its rows, from the values it started with.

namespace {

// The first stages run on blocks of 2^kBlockLog neighbouring values, sized with their factors
// for the second-level cache; the remaining stages run on kGroupColumns columns (values a block
// apart) at once.
constexpr std::size_t kBlockLog = 13;
constexpr std::size_t kGroupColumns = 8;

// Raised when a split (below) was not exact: the value lay beyond a double's range, was
// infinite or left too few bits above the smallest double for its low part.
constexpr int kInexactSplitFlags = FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID;

// An x87 load or store moves exactly the 10 bytes of the stored image, from any address. Going
// through memcpy instead costs a stalled store-to-load forward on every value. The sanitizer
// would count a whole 16-byte long double here; the caller has checked that every row lies
// inside the block.
using ExtendedImage = long double __attribute__((aligned(1), may_alias));
__attribute__((no_sanitize("address"))) long double LoadImage(const std::uint8_t* at) {
    return *reinterpret_cast<const ExtendedImage*>(at);
}
__attribute__((no_sanitize("address"))) void StoreImage(std::uint8_t* at, long double v) {
    *reinterpret_cast<ExtendedImage*>(at) = v;
}

// The complex values in their rows.
class Rows {
public:
    Rows(std::uint8_t* firstRow, std::size_t rowSize, std::size_t reOffset, std::size_t imOffset)
        : base_(firstRow), rowSize_(rowSize), reOffset_(reOffset), imOffset_(imOffset) {}

    long double Re(std::size_t i) const { return LoadImage(base_ + i * rowSize_ + reOffset_); }
    long double Im(std::size_t i) const { return LoadImage(base_ + i * rowSize_ + imOffset_); }
    void Set(std::size_t i, long double re, long double im) {
        StoreImage(base_ + i * rowSize_ + reOffset_, re);
        StoreImage(base_ + i * rowSize_ + imOffset_, im);
    }
    // The rows from row `first` on.
    Rows From(std::size_t first) const {
        return Rows(base_ + first * rowSize_, rowSize_, reOffset_, imOffset_);
    }
    // Exchanges the values of rows i and j as raw images.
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

    std::uint8_t* base_;
    std::size_t rowSize_;
    std::size_t reOffset_;
    std::size_t imOffset_;
};

// A long double kept as the sum of two doubles, which loads and stores several times faster than
// its 10-byte image: the high part is the value rounded to a double, the low part the remaining
// 11 bits. Exact unless it raises one of kInexactSplitFlags; a NaN passes without a flag.
struct SplitValue {
    double hi;
    double lo;
};
struct SplitComplex {
    SplitValue re;
    SplitValue im;
};
long double Join(const SplitValue& v) {
    return static_cast<long double>(v.hi) + static_cast<long double>(v.lo);
}
// v.hi = double(x), v.lo = double(x - v.hi), rounded as C++ rounds them. Written out because the
// compiler rounds the high part into a stack slot and copies it through an SSE register to v.hi:
// a load and a store more per value, in the loops that are bound by their stores.
void Split(SplitValue& v, long double x) {
    __asm__("fstl %0\n\tfsubl %0\n\tfstpl %1" : "=m"(v.hi), "=m"(v.lo) : "t"(x) : "st");
}

// Complex values in a scratch buffer.
class SplitValues {
public:
    explicit SplitValues(SplitComplex* values) : values_(values) {}
    long double Re(std::size_t i) const { return Join(values_[i].re); }
    long double Im(std::size_t i) const { return Join(values_[i].im); }
    void Set(std::size_t i, long double re, long double im) {
        Split(values_[i].re, re);
        Split(values_[i].im, im);
    }

private:
    SplitComplex* values_;
};

// The twiddle factors of the stage that pairs values mmax apart come from one sine pair and a
// recurrence; every factor is the recurrence's own value, so that the rounding stays the same
// whatever order the butterflies run in.
struct Rotation {
    long double wpr;
    long double wpi;
};
Rotation StageRotation(std::size_t mmax, int sign) {
    constexpr long double kPi = std::numbers::pi_v<long double>;
    const long double theta = kPi / (static_cast<long double>(sign) * mmax);
    const long double half = std::sin(0.5L * theta);
    return {-2.0L * half * half, std::sin(theta)};
}
void Turn(long double& wr, long double& wi, const Rotation& r) {
    const long double previous = wr;
    wr = wr * r.wpr - wi * r.wpi + wr;
    wi = wi * r.wpr + previous * r.wpi + wi;
}

template <class Values>
void Butterfly(Values& x, std::size_t i, std::size_t j, long double twr, long double twi) {
    const long double reJ = x.Re(j);
    const long double imJ = x.Im(j);
    const long double tr = twr * reJ - twi * imJ;
    const long double ti = twr * imJ + twi * reJ;
    const long double reI = x.Re(i);
    const long double imI = x.Im(i);
    x.Set(j, reI - tr, imI - ti);
    x.Set(i, reI + tr, imI + ti);
}

std::size_t Log2(std::size_t powerOfTwo) {
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < powerOfTwo) ++bits;
    return bits;
}

std::size_t Reversed(std::size_t v, std::size_t bits) {
    std::size_t r = 0;
    for (std::size_t b = 0; b < bits; ++b, v >>= 1) r = (r << 1) | (v & 1);
    return r;
}

// Puts value i at position reverse(i). Position i = (a, b, c) with a and c of `side` bits goes to
// (reverse c, reverse b, reverse a), so the rows of two tiles of 2^side x 2^side exchange with
// each other, each tile in 2^side runs of neighbouring rows.
void ReverseOrder(Rows& x, std::size_t bits) {
    const std::size_t side = std::min<std::size_t>(5, bits / 2);
    const std::size_t middle = bits - 2 * side;
    std::size_t reversedSide[32];
    for (std::size_t v = 0; v < (std::size_t{1} << side); ++v) reversedSide[v] = Reversed(v, side);
    for (std::size_t b = 0; b < (std::size_t{1} << middle); ++b) {
        const std::size_t rb = Reversed(b, middle);
        if (rb < b) continue;
        for (std::size_t a = 0; a < (std::size_t{1} << side); ++a) {
            const std::size_t from = ((a << middle) | b) << side;
            const std::size_t toLow = (rb << side) | reversedSide[a];
            for (std::size_t c = 0; c < (std::size_t{1} << side); ++c) {
                const std::size_t to = (reversedSide[c] << (middle + side)) | toLow;
                if (rb != b || to > from + c) x.Swap(from + c, to);
            }
        }
    }
}

using Factor = std::pair<long double, long double>;

void Store(Factor& w, long double wr, long double wi) { w = {wr, wi}; }
void Store(SplitComplex& w, long double wr, long double wi) {
    Split(w.re, wr);
    Split(w.im, wi);
}
Factor Load(const Factor& w) { return w; }
Factor Load(const SplitComplex& w) { return {Join(w.re), Join(w.im)}; }

// The factors of the stages pairing values 1 .. count/2 apart: those of the stage pairing mmax
// apart at [mmax - 1, 2 mmax - 1).
template <class Entry>
std::vector<Entry> FirstFactors(std::size_t count, int sign) {
    std::vector<Entry> table(count);
    for (std::size_t mmax = 1; mmax < count; mmax *= 2) {
        const Rotation rotation = StageRotation(mmax, sign);
        long double wr = 1.0L;
        long double wi = 0.0L;
        for (std::size_t s = 0; s < mmax; ++s) {
            Store(table[mmax - 1 + s], wr, wi);
            Turn(wr, wi, rotation);
        }
    }
    return table;
}

// The stages pairing values 1 .. count/2 apart, on values 0 .. count-1 of x.
template <class Values, class Entry>
void FirstStages(Values& x, std::size_t count, const std::vector<Entry>& factors) {
    for (std::size_t mmax = 1; mmax < count; mmax *= 2) {
        const Entry* stage = &factors[mmax - 1];
        for (std::size_t group = 0; group < count; group += 2 * mmax)
            for (std::size_t s = 0; s < mmax; ++s) {
                const auto [twr, twi] = Load(stage[s]);
                Butterfly(x, group + s, group + s + mmax, twr, twi);
            }
    }
}

// Runs the stages pairing values 1 .. block/2 apart block by block. Each block is transformed in
// split form and stored back when every split was exact and no value was a NaN, else transformed
// again in its rows. Returns whether any block was.
bool FirstStagesByBlock(Rows& x, std::size_t count, std::size_t block, int sign) {
    std::feclearexcept(kInexactSplitFlags);
    const auto factors = FirstFactors<SplitComplex>(block, sign);
    const bool factorsExact = !std::fetestexcept(kInexactSplitFlags);
    std::vector<Factor> exactFactors;
    auto scratch = std::make_unique_for_overwrite<SplitComplex[]>(block);
    SplitValues y(scratch.get());
    bool exactRan = false;
    for (std::size_t first = 0; first < count; first += block) {
        Rows rows = x.From(first);
        std::feclearexcept(kInexactSplitFlags);
        bool inexact = !factorsExact;
        for (std::size_t i = 0; i < block; ++i) {
            const long double re = rows.Re(i);
            const long double im = rows.Im(i);
            inexact |= std::isnan(re) || std::isnan(im);
            y.Set(i, re, im);
        }
        FirstStages(y, block, factors);
        if (!inexact && !std::fetestexcept(kInexactSplitFlags)) {
            for (std::size_t i = 0; i < block; ++i) rows.Set(i, y.Re(i), y.Im(i));
            continue;
        }
        if (exactFactors.empty()) exactFactors = FirstFactors<Factor>(block, sign);
        FirstStages(rows, block, exactFactors);
        exactRan = true;
    }
    return exactRan;
}

// The stages pairing values block, 2 block .. count/2 apart in their rows, for the columns
// (positions modulo block) from firstColumn on; the values of one column meet only each other.
void LastStagesInRows(Rows& x, std::size_t count, std::size_t block, int sign,
                      std::size_t firstColumn) {
    std::vector<Factor> factors(count / 2);
    for (std::size_t mmax = block; mmax < count; mmax *= 2) {
        const Rotation rotation = StageRotation(mmax, sign);
        long double wr = 1.0L;
        long double wi = 0.0L;
        for (std::size_t s = 0; s < mmax; ++s) {
            factors[s] = {wr, wi};
            Turn(wr, wi, rotation);
        }
        for (std::size_t group = 0; group < count; group += 2 * mmax)
            for (std::size_t offset = 0; offset < mmax; offset += block)
                for (std::size_t s = offset + firstColumn; s < offset + block; ++s)
                    Butterfly(x, group + s, group + s + mmax, factors[s].first, factors[s].second);
    }
}

// Runs the stages pairing values block .. count/2 apart on groups of kGroupColumns neighbouring
// columns, every stage of a group in split form before the next group. The factor of stage q at
// position u * block + column comes from a cursor per (q, u) that the groups move along the
// columns, started from the stage's recurrence. When a group's splits were not all exact, it and
// all later columns are transformed again in their rows. Returns whether they were.
bool LastStagesByGroup(Rows& x, std::size_t count, std::size_t block, int sign) {
    const std::size_t perColumn = count / block;
    const std::size_t stages = Log2(perColumn);
    std::vector<Rotation> rotations;
    // Cursor (q, u) at [2^q - 1 + u]: the factor of stage q at u * block + the next column.
    std::vector<Factor> cursors(perColumn - 1);
    for (std::size_t q = 0; q < stages; ++q) {
        const std::size_t mmax = block << q;
        rotations.push_back(StageRotation(mmax, sign));
        long double wr = 1.0L;
        long double wi = 0.0L;
        // block is a power of two: a mask, where a division per factor would cost more than
        // its turn.
        Factor* cursor = &cursors[(std::size_t{1} << q) - 1];
        for (std::size_t s = 0; s < mmax; ++s) {
            if ((s & (block - 1)) == 0) *cursor++ = {wr, wi};
            Turn(wr, wi, rotations.back());
        }
    }
    constexpr std::size_t kColumns = kGroupColumns;
    auto scratch = std::make_unique_for_overwrite<SplitComplex[]>(perColumn * kColumns);
    auto factors = std::make_unique_for_overwrite<SplitComplex[]>((perColumn - 1) * kColumns);
    SplitValues y(scratch.get());
    for (std::size_t column = 0; column < block; column += kColumns) {
        std::feclearexcept(kInexactSplitFlags);
        for (std::size_t q = 0; q < stages; ++q)
            for (std::size_t c = (std::size_t{1} << q) - 1; c < (std::size_t{2} << q) - 1; ++c) {
                auto [wr, wi] = cursors[c];
                for (std::size_t k = 0; k < kColumns; ++k) {
                    Store(factors[c * kColumns + k], wr, wi);
                    Turn(wr, wi, rotations[q]);
                }
                cursors[c] = {wr, wi};
            }
        bool inexact = false;
        for (std::size_t t = 0; t < perColumn; ++t)
            for (std::size_t k = 0; k < kColumns; ++k) {
                const long double re = x.Re(t * block + column + k);
                const long double im = x.Im(t * block + column + k);
                inexact |= std::isnan(re) || std::isnan(im);
                y.Set(t * kColumns + k, re, im);
            }
        for (std::size_t q = 0; q < stages; ++q) {
            const std::size_t half = std::size_t{1} << q;
            for (std::size_t group = 0; group < perColumn; group += 2 * half)
                for (std::size_t u = 0; u < half; ++u) {
                    const SplitComplex* stage = &factors[(half - 1 + u) * kColumns];
                    const std::size_t i = (group + u) * kColumns;
                    const std::size_t j = i + half * kColumns;
                    for (std::size_t k = 0; k < kColumns; ++k) {
                        const auto [twr, twi] = Load(stage[k]);
                        Butterfly(y, i + k, j + k, twr, twi);
                    }
                }
        }
        if (inexact || std::fetestexcept(kInexactSplitFlags)) {
            LastStagesInRows(x, count, block, sign, column);
            return true;
        }
        for (std::size_t t = 0; t < perColumn; ++t)
            for (std::size_t k = 0; k < kColumns; ++k)
                x.Set(t * block + column + k, y.Re(t * kColumns + k), y.Im(t * kColumns + k));
    }
    return false;
}

}  // namespace

void TransformExtendedColumns(std::uint8_t* firstRow, std::size_t count, std::size_t rowSize,
                              std::size_t reOffset, std::size_t imOffset, int sign) {
    Rows x(firstRow, rowSize, reOffset, imOffset);
    ReverseOrder(x, Log2(count));
    // The flags are cleared to watch each block; the caller's are raised again at the end.
    const int callerFlags = std::fetestexcept(kInexactSplitFlags);
    const std::size_t block = std::min(count, std::size_t{1} << kBlockLog);
    bool exactRan = FirstStagesByBlock(x, count, block, sign);
    if (block < count && LastStagesByGroup(x, count, block, sign)) exactRan = true;
    if (callerFlags != 0) std::feraiseexcept(callerFlags);
    // Split values are finite: an infinity or overflow raised a flag, and a NaN was seen on
    // loading. Only values transformed in their rows need looking at.
    if (exactRan)
        for (std::size_t i = 0; i < count; ++i) {
            CheckedValue(x.Re(i));
            CheckedValue(x.Im(i));
        }
}
