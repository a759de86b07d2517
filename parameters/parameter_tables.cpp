/*
 * Routes a set type to the function that holds its rows: service tests first, then the sets named
 * in the switch, with MethodSectionTable taking the rest.
 */
#include "parameters/parameter_tables.h"

#include "parameters/parameter_tables_rows.h"
#include "parameters/service_test_tables.h"

namespace {

// The gaps count: 40, 41, 54 and 55 are method sections and have to reach the switch below.
bool IsServiceTestSet(std::uint8_t setType) {
    return (setType >= 36 && setType <= 39) || (setType >= 42 && setType <= 53) || setType == 56;
}

}  // namespace

std::span<const p_parrecord> DescriptorTable(std::uint8_t setType) {
    if (IsServiceTestSet(setType)) return TestDescriptorTable(setType);
    switch (setType) {
        case 1:
            return parameter_table_rows::MainMethodTable();
        case 18:
            return parameter_table_rows::ProcessEndpointTable();
        case 22:
            return PeakAnalysisTable();
        case 23:
            return EndpointAnalysisTable();
        case 26:
            return CorrosionAnalysisTable();
        case 27:
        case 75:
            return parameter_table_rows::EcnDcTable();
        case 28:
            return parameter_table_rows::CorrosionResultTable();
        case 31:
            return SolarCellAnalysisTable();
        default:
            // Unknown types end here too, and come back as an empty span.
            return parameter_table_rows::MethodSectionTable(setType);
    }
}
