#include "analysis/ohmic_drop.h"

#include <cstddef>
#include <vector>

#include "graph/z_data.h"
#include "platform/checked_math.h"

void CorrectOhmicDrop(TZtLine& line, long double resistance) {
    // Computed in full before anything is written, so a failure keeps the measured potentials.
    std::vector<long double> corrected(static_cast<std::size_t>(line.Count()));
    for (std::int32_t row = 1; row <= line.Count(); ++row)
        corrected[static_cast<std::size_t>(row - 1)] =
            CheckedValue(line.Get(1, row) - line.Get(2, row) * resistance);
    for (std::int32_t row = 1; row <= line.Count(); ++row)
        line.Put(1, row, corrected[static_cast<std::size_t>(row - 1)]);
}
