#pragma once

#include <cstdint>
#include <span>

#include "parameters/g_database.h"

// The constant descriptor tables from which every parameter set is built: one record per
// parameter, in the order in which a set Init-s its parameters. The spans stay valid for the
// life of the program. Thread-safe (the tables are built once, on first use).

// The table of set type 1..78 (75 shares the table of 27). The service-test set types 36..39,
// 42..53 and 56 come from TestDescriptorTable. Set types 0, 14 (dynamic lists are made by list
// type) and every type above 78 give an empty span.
std::span<const p_parrecord> DescriptorTable(std::uint8_t setType);

// The column template of dynamic-list type 0..12; empty for any other type.
std::span<const p_parrecord> DynamicListTemplate(std::uint8_t listType);
// Rows a new dynamic list of type 0..12 starts with before its parameter sets its own row
// count; 0 for any other type.
std::int32_t DynamicListInitialRows(std::uint8_t listType);

// Sets that are made directly rather than by set type.
std::span<const p_parrecord> OperationalTable();
std::span<const p_parrecord> OptionResultsTable();
std::span<const p_parrecord> ImpedanceAnalysisTable();

// Analysis sets; DescriptorTable also gives them for their set types (22, 23, 26, 31).
std::span<const p_parrecord> CorrosionAnalysisTable();
std::span<const p_parrecord> SolarCellAnalysisTable();
std::span<const p_parrecord> PeakAnalysisTable();
std::span<const p_parrecord> EndpointAnalysisTable();
