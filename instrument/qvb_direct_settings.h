#pragma once

#include <cstdint>
#include <span>

// The instrument's analogue settings before the first read-back: the layout is the answer of
// the settings query (little-endian words); the first ADC source, the four words from offset
// 101 at mid-scale and byte 98 at 8, every other byte 0.
void FillSettingsDefaults(std::span<std::uint8_t, 109> block);
