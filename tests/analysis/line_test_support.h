#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "graph/z_data.h"
#include "tests/graph/column_test_support.h"

// Curves for the analysis tests, built from plain columns (graph_test::Column reads them back).
namespace analysis_test {

// One row per index: x, y, z.
inline std::unique_ptr<TZtLine> MakeLine(const std::vector<long double>& x,
                                         const std::vector<long double>& y,
                                         const std::vector<long double>& z) {
    auto line = std::make_unique<TZtLine>(static_cast<int>(x.size()));
    for (std::size_t p = 0; p < x.size(); ++p) {
        const long double row[] = {x[p], y[p], z[p]};
        line->AddRow(row);
    }
    return line;
}

// z is 0 in every row.
inline std::unique_ptr<TZtLine> MakeLine(const std::vector<long double>& x,
                                         const std::vector<long double>& y) {
    return MakeLine(x, y, std::vector<long double>(x.size(), 0.0L));
}

}  // namespace analysis_test
