/*
 * Derives margins and resolution from the page size, then replaces the right or bottom edge so
 * that the picture is 4 to 3 in millimetres.
 */
#include "graph/print_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kMarginMm = 25;

// Whole dots per millimetre, at least 1.
std::int64_t DotsPerMm(std::int32_t dots, std::int32_t mm) {
    if (mm <= 0) return 1;
    // The division drops the fraction, so 4960 dots over 210 mm give 23; the floor of 1 keeps the
    // later division by dx from meeting zero.
    return std::max<std::int64_t>(dots / mm, 1);
}

std::int32_t Clamped(long double v) {
    // Clamping comes first because converting an out-of-range floating value to an integer is
    // undefined.
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0L, 2147483647.0L));
}

}  // namespace

PixelRect PrintPictureRect(std::int32_t pageWidthDots, std::int32_t pageHeightDots,
                           std::int32_t pageWidthMm, std::int32_t pageHeightMm) {
    const std::int64_t dx = DotsPerMm(pageWidthDots, pageWidthMm);
    const std::int64_t dy = DotsPerMm(pageHeightDots, pageHeightMm);
    PixelRect r;
    r.left = Clamped(kMarginMm * dx);
    r.top = Clamped(kMarginMm * dy);
    r.right = pageWidthDots - r.left;
    r.bottom = pageHeightDots - r.top;
    const long double ratio = static_cast<long double>(dy) / dx;
    if (pageHeightMm > pageWidthMm) {
        // Upright: the width between the margins, three quarters as high in millimetres.
        r.bottom = Clamped(r.top + std::nearbyint((r.right - r.left) * 0.75L * ratio));
    } else {
        // A square page lands here too. For 2970 by 2100 dots on 297 by 210 mm, top is 250 and
        // bottom 1850, so the width is 1600 * 4 / 3 = 2133 and right is 2383.
        r.right = Clamped(r.left + std::nearbyint((r.bottom - r.top) * 4.0L / 3.0L / ratio));
    }
    return r;
}
