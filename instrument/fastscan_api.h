#pragma once

// The 34 entry points of the FastScan acquisition board's library libFastscan.so, with the C
// calling convention, the board handle first. Every call returns 0 on success. The program
// binds them by name at run time and calls nothing that it could not bind; a data buffer's
// samples are 4 bytes per point, the first input's 16-bit word, then the second's, both two's
// complement and little-endian.

#include <stdint.h>

extern "C" {

typedef struct FastscanBuffer FastscanBuffer;

int32_t Fastscan_Open(int32_t boardIndex, uint32_t* handle);
int32_t Fastscan_Close(uint32_t handle);
int32_t Fastscan_SetDACWaveformData(uint32_t handle, int32_t count, const uint16_t* codes);
int32_t Fastscan_SetDACOffset(uint32_t handle, uint16_t offset);
int32_t Fastscan_SetDACFilter(uint32_t handle, int32_t filter);
int32_t Fastscan_SetIInputSettings(uint32_t handle, uint16_t settings);
int32_t Fastscan_SetEInputSettings(uint32_t handle, uint16_t settings);
int32_t Fastscan_SetDDSFrequency(uint32_t handle, double hertz);
int32_t Fastscan_SetDACDivisor(uint32_t handle, uint16_t divisor);
int32_t Fastscan_SetADCDivisor(uint32_t handle, uint16_t divisor);
// mode 5 windowed averaging, 1 none.
int32_t Fastscan_SetAverageMode(uint32_t handle, int32_t mode);
int32_t Fastscan_SetWindowModeParams(uint32_t handle, int32_t windowMinusOne, int32_t step);
int32_t Fastscan_SetSampleDuration(uint32_t handle, int32_t samples);
int32_t Fastscan_Arm(uint32_t handle);
int32_t Fastscan_UnArm(uint32_t handle);
int32_t Fastscan_Trigger(uint32_t handle);
int32_t Fastscan_Abort(uint32_t handle);
int32_t Fastscan_IsAcquiringData(uint32_t handle, uint8_t* acquiring);
int32_t Fastscan_GetDataBufferQueueCount(uint32_t handle, int32_t* count);
int32_t Fastscan_GetNextDataBuffer(uint32_t handle, FastscanBuffer** buffer);
const uint8_t* Fastscan_GetDataStart(FastscanBuffer* buffer);
const uint8_t* Fastscan_GetDataEnd(FastscanBuffer* buffer);
int32_t Fastscan_ReleaseDataBuffer(FastscanBuffer* buffer);
int32_t Fastscan_ResetDevice(uint32_t handle);
int32_t Fastscan_ListDevices(int32_t* count);
int32_t Fastscan_GetDACWaveformData(uint32_t handle, int32_t count, uint16_t* codes);
int32_t Fastscan_GetDACWaveformMaxLength(uint32_t handle, int32_t* length);
int32_t Fastscan_SetDACOutput75(uint32_t handle, int32_t on);
int32_t Fastscan_GetMaxSampleLimit(uint32_t handle, int32_t* limit);
int32_t Fastscan_GetMaxNumDataBuffers(uint32_t handle, int32_t* count);
int32_t Fastscan_SetMaxNumDataBuffers(uint32_t handle, int32_t count);
int32_t Fastscan_IsArmed(uint32_t handle, uint8_t* armed);
int32_t Fastscan_GetTransferProgress(uint32_t handle, int32_t* percent);
int32_t Fastscan_ReadDataBuffer(uint32_t handle, FastscanBuffer* buffer, int32_t bytes);

}  // extern "C"
