#pragma once

#include <cstdint>

class TEnvoptionfile;
class TQVBdirectcontrol;
namespace platform {
class IClock;
}

// The manual test window's three checks, judged by the operator by ear or by eye. Nothing
// examines a reply. GUI thread only.

// The module on the cell bus whose power LED the serial bus check flashes.
inline constexpr std::uint8_t kSerialBusTestAddress = 5;

// Audio on, then tones of 200, 500 and 900 Hz back to back; the audio stays on.
void ManualAudioTest(TQVBdirectcontrol& direct);

// Three rounds of LED on (137), 500 ms, LED off (136), 500 ms between rounds: about 2.5 s
// blocking the thread.
void ManualSerialBusTest(TQVBdirectcontrol& direct, platform::IClock& clock);

// The stored quick cyclic voltammogram of the instrument: 501 on a Brisane or a Mirlo (current
// stage), else 502.
std::int32_t QuickCvMethodNumber(const TEnvoptionfile& record);
