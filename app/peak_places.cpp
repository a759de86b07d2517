#include "app/peak_places.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "analysis/peak_marking.h"
#include "graph/z_data.h"
#include "numerics/peak_sweeps.h"

namespace {

// The curve the search works on: rising sweep first, then the other (rows 1-based).
struct WorkingCurve {
    TZtLine line;
    std::int32_t risingEnd = 0;
    // The row that holds the scan's first point, which the search does not smooth across.
    std::int32_t scanStart = 1;

    explicit WorkingCurve(const TZtLine& source) : line(source.Count()) {
        const SweepTurns turns = SplitSweeps(source, line);
        risingEnd = line.Count() >= 2 ? RisingSweepEnd(turns, line.Count()) : 0;
        scanStart = line.Count() >= 2 ? ScanStartRow(turns, line.Count()) : 1;
    }
};

// The search's measurement at row top of the curve, on rows first..last, its sweep.
std::optional<Tpeak> MeasureOnSweep(const WorkingCurve& working, std::int32_t first,
                                    std::int32_t last, std::int32_t top,
                                    Tmethodparameters& settings) {
    const TZtLine& curve = working.line;
    TZtLine sweep(last - first + 1);
    for (std::int32_t row = first; row <= last; ++row)
        sweep.Append(curve.Get(1, row), curve.Get(2, row), 0.0L);
    const bool holdsStart = working.scanStart >= first && working.scanStart <= last;
    return Tpeaklist::MeasureAt(sweep, top - first + 1, settings,
                                holdsStart ? working.scanStart - first + 1 : 1);
}

// The span of a column over the curve; 1 for a flat column, so that it can divide.
long double Span(const TZtLine& curve, std::int32_t column) {
    long double low = curve.Get(column, 1);
    long double high = low;
    for (std::int32_t row = 2; row <= curve.Count(); ++row) {
        low = std::min(low, curve.Get(column, row));
        high = std::max(high, curve.Get(column, row));
    }
    return high > low ? high - low : 1.0L;
}

// The rows of the curve nearest given points, each axis measured in its span over the whole
// curve, as potential and current have different units. The spans are taken once: a peak is
// placed by several look-ups.
class NearestRows {
public:
    explicit NearestRows(const TZtLine& curve)
        : curve_(curve), xSpan_(Span(curve, 1)), ySpan_(Span(curve, 2)) {}

    // The row of first..last whose point lies nearest (x, y); the first of equally near rows.
    std::int32_t Of(std::int32_t first, std::int32_t last, long double x, long double y) const {
        std::int32_t nearest = first;
        long double best = std::numeric_limits<long double>::infinity();
        for (std::int32_t row = first; row <= last; ++row) {
            const long double dx = (curve_.Get(1, row) - x) / xSpan_;
            const long double dy = (curve_.Get(2, row) - y) / ySpan_;
            const long double distance = dx * dx + dy * dy;
            if (distance < best) {
                best = distance;
                nearest = row;
            }
        }
        return nearest;
    }

private:
    const TZtLine& curve_;
    long double xSpan_;
    long double ySpan_;
};

// The peak measured from its ends and top rows as a peak marked by hand is. Hand-marked peaks
// are stored with the signs their window gave (a cathodic one with a negative height, an area
// signed by the curve's first x step), and the ends keep their x, so the width is the stored
// one. Empty when the rows give no chord.
std::optional<Tpeak> MeasureMarked(const TZtLine& curve, std::int32_t left, std::int32_t top,
                                   std::int32_t right, const Tpeak& stored) {
    Tpeaklist list;
    const std::array<std::int32_t, 3> rows{left, top, right};
    const Tpeak* marked = AddMarkedPeak(list, curve, rows, false, MarkedWidth::Distance);
    if (marked == nullptr) return std::nullopt;
    Tpeak peak = *marked;
    if (stored.Height * (stored.TopY - stored.BaseY) < 0) peak.Height = -peak.Height;
    peak.Width = stored.Width;
    peak.Area = stored.Area < 0 ? -std::fabs(peak.Area) : std::fabs(peak.Area);
    return peak;
}

}  // namespace

PeakPlaces::PeakPlaces(const TZtLine& line, Tpeaklist& peaks, Tmethodparameters& settings) {
    // As the search, which takes a line of fewer than 2 rows for one without peaks.
    if (line.Count() >= 2) Tpeaklist::RequireSearchableLine(line);
    const WorkingCurve working(line);
    const TZtLine& curve = working.line;
    const std::int32_t n = curve.Count();
    std::optional<NearestRows> nearest;
    if (n >= 2) nearest.emplace(curve);
    for (std::int32_t i = 1; i <= peaks.Count(); ++i) {
        Place place;
        place.stored = *peaks.GetItem(i);
        const Tpeak& stored = place.stored;
        if (nearest) {
            const std::int32_t top = nearest->Of(1, n, stored.TopX, stored.TopY);
            const bool second = top > working.risingEnd;
            place.first = second ? working.risingEnd + 1 : 1;
            place.last = second ? n : working.risingEnd;
            place.top = top;
            place.left = nearest->Of(place.first, place.last, stored.LeftX, stored.LeftY);
            place.right = nearest->Of(place.first, place.last, stored.RightX, stored.RightY);
            place.located = true;
            // A found peak is where the search, measuring at its top, puts its ends.
            const std::optional<Tpeak> searched =
                MeasureOnSweep(working, place.first, place.last, top, settings);
            place.searched = searched &&
                             nearest->Of(place.first, place.last, searched->LeftX,
                                         searched->LeftY) == place.left &&
                             nearest->Of(place.first, place.last, searched->RightX,
                                         searched->RightY) == place.right;
        }
        places_.push_back(place);
    }
}

void PeakPlaces::MeasureAgain(const TZtLine& line, Tpeaklist& peaks,
                              Tmethodparameters& settings) const {
    if (line.Count() >= 2) Tpeaklist::RequireSearchableLine(line);
    const WorkingCurve working(line);
    std::vector<Tpeak> measured;
    for (const Place& place : places_) {
        std::optional<Tpeak> peak;
        if (place.located && place.last <= working.line.Count()) {
            if (place.searched)
                peak = MeasureOnSweep(working, place.first, place.last, place.top, settings);
            if (!peak)
                peak =
                    MeasureMarked(working.line, place.left, place.top, place.right, place.stored);
        }
        measured.push_back(peak.value_or(place.stored));
    }
    peaks.Clear();
    for (const Tpeak& peak : measured) peaks.Peak(peaks.Count() + 1) = peak;
}
