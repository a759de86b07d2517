/*
 * Runs the manual test routines against a channel whose frames are logged with their time in
 * milliseconds, then filters that log by lead letter and first body byte to check the commands and
 * their spacing. The audio and serial bus tests use the fixture's channel and log; the quick CV
 * check needs only an option record.
 */
#include "service/manual_test.h"

#include <gmock/gmock.h>

#include "instrument/envoptionfile.h"
#include "tests/service/loads_channel_fixture.h"

namespace {

using loads_test::LoadsChannelTest;

TEST_F(LoadsChannelTest, AudioTestSwitchesAudioOnAndPlaysThreeTones) {
    ManualAudioTest(Channel().DirectControl());
    std::vector<std::string> sent;
    for (const auto& f : log) {
        if (f.lead != 'C') continue;
        if (f.body[0] == direct_command::kSetAudio)
            sent.push_back("audio " + std::to_string(f.body[1]));
        // The tone's first number travels as two bytes, low byte first: 500 is 244 | 1 << 8 and
        // 900 is 132 | 3 << 8.
        if (f.body[0] == direct_command::kPlayTone)
            sent.push_back("tone " + std::to_string(f.body[1] | f.body[2] << 8) + " " +
                           std::to_string(f.body[3]) + " " + std::to_string(f.body[4]));
    }
    EXPECT_THAT(sent, testing::ElementsAre("audio 1", "tone 200 128 10", "tone 500 128 10",
                                           "tone 900 128 10"));
    // Back to back: nothing waits between the tones beyond their acknowledgements.
    EXPECT_LT(log.back().ms - log.front().ms, 100u);
}

TEST_F(LoadsChannelTest, SerialBusSendsSixAlternatingCommandsHalfASecondApart) {
    ManualSerialBusTest(Channel().DirectControl(), clock);
    const auto sent = Frames('Q', direct_query::kSendCellBusCommand);
    // Stops here on a wrong count; six commands leave five gaps to check below.
    ASSERT_EQ(sent.size(), 6u);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].body[1], 5);
        EXPECT_EQ(sent[i].body[2], i % 2 == 0 ? 137 : 136);
        if (i > 0) {
            EXPECT_GE(sent[i].ms - sent[i - 1].ms, 500u);
        }
    }
}

TEST(ManualTest, QuickCvMethodFollowsTheModel) {
    struct Case {
        const char* name;
        bool brisane;
        bool mirlo;
        bool dunmere;
        std::int32_t method;
    };
    // The Mirlo row carries the Brisane flag as well and gets the same 501; the rows with neither
    // flag get 502.
    const Case cases[] = {
        {"Brisane", true, false, false, 501},
        {"Mirlo", true, true, false, 501},
        {"Dunmere", false, false, true, 502},
        {"other", false, false, false, 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEnvoptionfile record;
        record.Flags() = DerivedFlags{};
        record.Flags().IsBrisane = c.brisane;
        record.Flags().IsMirlo = c.mirlo;
        record.Flags().IsDunmere = c.dunmere;
        EXPECT_EQ(QuickCvMethodNumber(record), c.method);
    }
}

}  // namespace
