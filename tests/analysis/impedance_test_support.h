#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/impstring_parse.h"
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

// The parameter names of a list in entry order.
inline std::vector<std::string> ModelNames(const Tmodeltermlist& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
    return names;
}

}  // namespace analysis_test
