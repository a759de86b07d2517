#pragma once

#include <string>
#include <vector>

class TZtLine;
namespace platform {
class IMessageSink;
}

// The bulk-electrolysis report: start and end current, total charge and the charge net of the
// background current. GUI thread.

inline constexpr const char* kElectrolysisNoDataText =
    "The data set holds no points: there is nothing to report";

// Replaces memo by the four report lines of a data line whose rows hold time (s), charge (C)
// and current (A). The background charge is the charge of the last interval counted once per
// row; with a single row the row before it reads 1e-12. A line without rows leaves memo empty
// and says so through messages.
void ElectrolysisReport(const TZtLine& line, std::vector<std::string>& memo,
                        platform::IMessageSink& messages);
