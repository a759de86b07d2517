#pragma once

#include <cstdint>
#include <span>

#include "parameters/g_database.h"

// Descriptor tables of the service-test item sets and of the group lists that tie them
// together. Each item holds its pass window as its limits and the measured value as its value.
// The tables are built on first use and live until program end.

// Item table of test set type 36..39, 42..53 or 56; empty for every other type.
std::span<const p_parrecord> TestDescriptorTable(std::uint8_t setType);

// The 12 group switches of the production test list, one per item set, true by default.
std::span<const p_parrecord> ProductionTestGroupTable();
// The 5 switches that the verification list puts over the first five production switches.
std::span<const p_parrecord> VerificationTestGroupTable();

// Items of the performance test and of its calibration stick; the performance window makes
// these sets itself, the factory does not.
std::span<const p_parrecord> PerformanceTestTable();
std::span<const p_parrecord> CalibrationStickTable();
