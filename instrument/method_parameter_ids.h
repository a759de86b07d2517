#pragma once

#include <cstdint>

// Ids of the main method table's parameters that the instrument link names in its rules. An id
// is the parameter's number in that table and its command code in the uploaded method; the
// ids of a child set's parameters count within their own set and mean nothing here.
namespace method_ids {

inline constexpr std::int32_t kMethod = 1;
inline constexpr std::int32_t kTechnique = 2;
inline constexpr std::int32_t kDconfig = 3;
inline constexpr std::int32_t kCurrentRange = 4;
inline constexpr std::int32_t kFilter = 7;
inline constexpr std::int32_t kAux = 28;
// Every id below this one is in use for every technique.
inline constexpr std::int32_t kFirstTechniqueId = 29;
inline constexpr std::int32_t kMode = 29;
inline constexpr std::int32_t kScanrate = 30;
inline constexpr std::int32_t kIntervalTime = 31;
inline constexpr std::int32_t kEStart = 32;
inline constexpr std::int32_t kEEnd = 33;
inline constexpr std::int32_t kVertex1 = 34;
inline constexpr std::int32_t kVertex2 = 35;
inline constexpr std::int32_t kEStep = 36;
inline constexpr std::int32_t kNScans = 37;
inline constexpr std::int32_t kTessel32Offsets = 40;
inline constexpr std::int32_t kCycles = 50;
inline constexpr std::int32_t kThresholds = 51;
inline constexpr std::int32_t kCyclesSeparate = 52;
inline constexpr std::int32_t kCiAtLevel2 = 78;
inline constexpr std::int32_t kPulseTime = 80;
inline constexpr std::int32_t kSqrwvFrequency = 82;
inline constexpr std::int32_t kIStep = 91;
inline constexpr std::int32_t kIscanrate = 93;
inline constexpr std::int32_t kDataReduction = 99;
inline constexpr std::int32_t kReport = 132;
inline constexpr std::int32_t kMconfig = 133;
inline constexpr std::int32_t kPotentialRange = 202;
inline constexpr std::int32_t kConnectTo = 203;
inline constexpr std::int32_t kAnalogInputs = 205;
inline constexpr std::int32_t kAutoCR = 206;
inline constexpr std::int32_t kBiStat = 207;
inline constexpr std::int32_t kApplyWrtOcp = 208;
inline constexpr std::int32_t kIrFeedback = 209;
inline constexpr std::int32_t kEAtWe2 = 210;
// "Cell after meas" and "Curr after meas" (229) share its command.
inline constexpr std::int32_t kCellAfterMeas = 211;
inline constexpr std::int32_t kCurrentFilter = 212;
inline constexpr std::int32_t kModules = 215;
inline constexpr std::int32_t kAnout2 = 216;
inline constexpr std::int32_t kAlpha = 218;
inline constexpr std::int32_t kDummyCell = 219;
inline constexpr std::int32_t kTessel32AllChannels = 225;
inline constexpr std::int32_t kRepeatInterval = 233;
inline constexpr std::int32_t kDynamicVertexes = 251;

}  // namespace method_ids
