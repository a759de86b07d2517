#pragma once

// The scripting exports of the fake FastScan board library that the tests build as
// libFastscan.so: the tests look them up in the same loaded library as the program does.

#include <stdint.h>

extern "C" {

// Forgets every call, buffer and setting; the board opens with result 0.
void FakeFastscan_Reset();
// Fastscan_Open's result (0 opens the board).
void FakeFastscan_SetOpenResult(int32_t result);
// Each Fastscan_Arm queues one buffer of the sample duration's points whose first word is 0
// and whose second word is the waveform's DAC code, the waveform repeated.
void FakeFastscan_SetEchoOnArm(int32_t on);
// Queues one buffer holding bytes (4 per point).
void FakeFastscan_QueueBuffer(const uint8_t* bytes, int32_t count);
// Queues a buffer whose end lies before its start.
void FakeFastscan_QueueBackwardBuffer();
// The calls so far, one per line: the name without "Fastscan_" and its arguments
// ("SetAverageMode 5"); copied into text (at most size bytes with the closing 0). Returns the
// length the whole log needs.
int32_t FakeFastscan_CallLog(char* text, int32_t size);

}  // extern "C"
