#pragma once

#include <memory>

#include "graph/z_lists.h"
#include "tests/analysis/data/fit_reference.h"

// Impedance tables for the fit tests: column 1 Z', 2 Z'', 3 frequency.
namespace analysis_test {

inline std::unique_ptr<TZtextendedList> MakeImpedanceTable(const fit_reference::Point* points,
                                                           int count) {
    auto table = std::make_unique<TZtextendedList>(3, count);
    for (int i = 0; i < count; ++i) {
        const long double row[] = {points[i].re, points[i].im, points[i].f};
        table->AddRow(row);
    }
    return table;
}

}  // namespace analysis_test
