#pragma once

#include <cstdint>

namespace remote {

// The command codes of the remote-control channel, shared by the library that sends them and
// the server that performs them.
enum class Command : std::uint16_t {
    SetCellOn = 1,
    Connect = 2,
    GetCellStatus = 102,
    SetCurrentRange = 103,
    SetConnectionMode = 104,
    GetData = 105,
    CountPoints = 106,
    SetBistatMode = 107,
    SetFilter = 108,
    SetStability = 109,
    SetWe2CurrentRange = 110,
    GetDataFromLine = 111,
    GetPotential = 201,
    GetCurrent = 202,
    SetPotential = 203,
    SetCurrent = 204,
    SetWe2Potential = 205,
    GetWe2Current = 206,
    GetCurrentTrace = 207,
    GetWe2CurrentTrace = 208,
    GetPotentialTrace = 209,
    GetAdc = 301,
    SetDac = 302,
    SetDigitalOutputs = 303,
    SetMuxChannel = 304,
    GetDigitalInputs = 305,
    SetFrequency = 306,
    SetAmplitude = 307,
    SetMethodParameter = 402,
    ReadMethod = 501,
    SaveMethod = 502,
    StartMethod = 503,
    SaveData = 504,
    Abort = 505,
    SetElectrodeOffset = 601,
    SetElectrodeOffsets = 602,
    GetElectrodeOffsets = 603,
    ReadElectrodeCurrents = 604,
    SetModuleChannel = 605,
};

// The window message number of a command request; the first word of every request.
inline constexpr std::uint32_t kRequestMessage = 5266;

}  // namespace remote
