#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "graph/z_data.h"

// Curves for the analysis tests, built from and read back into plain columns.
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

// Column 1..3 (x, y, z) of rows 1..Count().
inline std::vector<long double> Column(const TZtLine& line, int column) {
    std::vector<long double> values;
    for (int row = 1; row <= line.Count(); ++row) values.push_back(line.Get(column, row));
    return values;
}

}  // namespace analysis_test
