/*
 * Shows voltammogram scans as a copy of the source lines, either unchanged or with column 1
 * replaced by time and column 2 by the chosen quantity.
 */
#include "analysis/cv_time_view.h"

#include <cstddef>

#include "graph/z_data.h"
#include "platform/errors.h"

CvViewAxes ShowCvView(const Tztlinelist& source, std::span<const long double> intervals,
                      CvView view, Tztlinelist& target) {
    if (intervals.size() < static_cast<std::size_t>(source.Count())) throw platform::RangeError();
    target.Assign(source);
    // The potential title carries a trailing blank, as the window always showed it.
    const CvViewAxes potential = {"Potential ", "V", "Current", "A"};
    if (view == CvView::CurrentVsPotential) return potential;

    const bool current = view == CvView::CurrentVsTime;
    for (std::int32_t scan = 1; scan <= target.Count(); ++scan) {
        TZtLine& line = *target.Items(scan);
        const long double interval = intervals[static_cast<std::size_t>(scan - 1)];
        for (std::int32_t row = 1; row <= line.Count(); ++row) {
            // Read before the two Put calls: for the potential view the value comes from column 1,
            // which the time overwrites next. With an interval of 0.5 s, row 3 gets time 1.5 s.
            const long double value = current ? line.Get(2, row) : line.Get(1, row);
            line.Put(1, row, row * interval);
            line.Put(2, row, value);
        }
    }
    if (current) return {"time", "s", "Current", "A"};
    return {"time", "s", "Potential ", "V"};
}
