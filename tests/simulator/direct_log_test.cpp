/*
 * Sends the host's direct commands to the simulated answers and checks what comes back. One test
 * runs calibration routines, advances the clock and reads the block back into the host's record;
 * the other compares the log with the commands sent, in order.
 */
#include <gmock/gmock.h>

#include "instrument/envoption_layout.h"
#include "tests/simulator/direct_answers_fixture.h"

namespace {

using namespace simulator;
using testing::ElementsAre;
namespace layout = envoption_layout;

TEST_F(DirectAnswersTest, CalibrationRoutinesChangeTheBlockTheReadBackFinds) {
    const TEnvoptionfile before = record;
    control.RunCalibration(2, 0);
    control.RunCalibration(11, 0);  // a gain routine: no trim word of its own
    clock.Advance(400);
    ASSERT_TRUE(direct.ReadCalibration());
    EXPECT_EQ(record.Get(layout::kPdacOffsetCode), 0x8002);
    // With this one word put back the whole block must equal the earlier copy, so routine 2
    // changed no other word and routine 11 changed none.
    record.Set(layout::kPdacOffsetCode, before.Get(layout::kPdacOffsetCode));
    EXPECT_TRUE(std::equal(record.CalibrationBlock().begin(), record.CalibrationBlock().end(),
                           before.CalibrationBlock().begin()));

    // A test scripts its own effect in place of the built-in one.
    answers->OnCalibrationRoutine = [](std::uint16_t routine, std::uint16_t argument,
                                       TEnvoptionfile& instrumentRecord) {
        // Routine 18 with argument 5 stores 18 + 5 = 23, the value expected after the read-back.
        instrumentRecord.Set(layout::kBistatDac, static_cast<std::uint16_t>(routine + argument));
    };
    control.RunCalibration(18, 5);
    clock.Advance(400);
    ASSERT_TRUE(direct.ReadCalibration());
    EXPECT_EQ(record.Get(layout::kBistatDac), 23);
    // Routine 18 is logged too, although the callback supplied its effect.
    EXPECT_THAT(answers->Log().routines,
                ElementsAre(DirectLog::Routine{2, 0}, DirectLog::Routine{11, 0},
                            DirectLog::Routine{18, 5}));
}

TEST_F(DirectAnswersTest, TonesAudioAndCellBusCommandsAreKeptInOrder) {
    EXPECT_TRUE(direct.SetAudio(true));
    EXPECT_TRUE(direct.PlayTone(200, 128, 10));
    EXPECT_TRUE(direct.PlayTone(6500, 255, 3));
    direct.SendCellBusCommand(137, 12);
    direct.SendCellBusCommandData(138, 12, 0x1234);
    EXPECT_THAT(answers->Log().audio, ElementsAre(true));
    EXPECT_THAT(answers->Log().tones,
                ElementsAre(DirectLog::Tone{200, 128, 10}, DirectLog::Tone{6500, 255, 3}));
    // A command sent without data is logged with nullopt, distinct from a data word of 0.
    EXPECT_THAT(answers->Log().cellBus, ElementsAre(DirectLog::CellBus{137, 12, std::nullopt},
                                                    DirectLog::CellBus{138, 12, 0x1234}));
}

}  // namespace
