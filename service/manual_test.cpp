/*
 * Sends fixed command sequences for an operator to hear or see, and picks the number of a stored
 * method from the instrument's flags.
 */
#include "service/manual_test.h"

#include "instrument/envoptionfile.h"
#include "instrument/qvb_direct.h"
#include "platform/clock.h"

void ManualAudioTest(TQVBdirectcontrol& direct) {
    (void)direct.SetAudio(true);
    for (std::uint16_t hz : {200, 500, 900}) (void)direct.PlayTone(hz, 128, 10);
}

void ManualSerialBusTest(TQVBdirectcontrol& direct, platform::IClock& clock) {
    constexpr std::uint8_t kLedOn = 137;
    constexpr std::uint8_t kLedOff = 136;
    constexpr std::uint32_t kWaitMs = 500;
    for (int round = 0; round < 3; ++round) {
        // No wait before the first round, so there are five waits: three with the LED on and two
        // with it off, 5 x 500 = 2500 ms.
        if (round > 0) clock.Sleep(kWaitMs);
        (void)direct.SendCellBusCommand(kLedOn, kSerialBusTestAddress);
        clock.Sleep(kWaitMs);
        (void)direct.SendCellBusCommand(kLedOff, kSerialBusTestAddress);
    }
}

std::int32_t QuickCvMethodNumber(const TEnvoptionfile& record) {
    // A Mirlo counts as a Brisane in the derived flags.
    return record.Flags().IsBrisane ? 501 : 502;
}
