#pragma once

#include <cstdint>
#include <vector>

#include "graph/z_lists.h"

namespace graph_test {

// Column c (1-based) of rows 1..Count() of a table or curve.
inline std::vector<long double> Column(const TZtextendedList& table, std::int32_t c) {
    std::vector<long double> values;
    for (std::int32_t r = 1; r <= table.Count(); ++r) values.push_back(table.Get(c, r));
    return values;
}

}  // namespace graph_test
