// FastScan runs through the channel's real waveform device: the board's library is missing
// beside the test programs, and a scripted one is loaded from its own folder.

#include <gmock/gmock.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/kxresultfiles_result.h"
#include "data/kxresultlist.h"
#include "instrument/comarraytranslator.h"
#include "instrument/envoption_layout.h"
#include "instrument/fs_device.h"
#include "parameters/g_database.h"
#include "tests/channel/channel_test_support.h"
#include "tests/instrument/fastscan_test_support.h"
#include "tests/simulator/run_model_test_support.h"

namespace channel_test {
namespace {

using Lines = std::vector<std::string>;

// The link sends what follows as a FastScan method, as after translating one.
void UploadAsFastScan(Ttorvane0& channel, bool expected) {
    channel.Despatcher().SetFastScan(true);
    EXPECT_EQ(channel.Despatcher().UploadMethod(channel.Translator().Data()), expected);
}

TEST_F(ChannelTest, WithoutTheBoardsLibraryAFastScanStartStopsAtTheUpload) {
    Build(1);
    Connect(1);
    Ttorvane0& channel = channels->GetChannel(1);
    channel.Translator().Translate(channel.GetMethodParameters());
    frames.clear();
    host.lines.clear();
    UploadAsFastScan(channel, false);
    EXPECT_FALSE(channel.FastScanBoardOpen());
    EXPECT_TRUE(frames.empty());
    EXPECT_FALSE(channel.FastScanArmed());

    // A scan start with the FastScan flag and no board is refused as well.
    channel.Despatcher().SetMode(LinkMode::Ready);
    host.lines.clear();
    channel.Despatcher().StartScan(0, 0);
    EXPECT_EQ(host.With("dialog"), Lines{"dialog Fastscan device not responding"});
    EXPECT_TRUE(frames.empty());
}

TEST_F(ChannelTest, ARefusedFastScanUploadLeavesTheNextStandardRunItsPoints) {
    Build(1);
    Connect(1);
    Ttorvane0& channel = channels->GetChannel(1);
    // A waveform built before, then a FastScan upload the link refuses.
    channel.FastScanDevice().SetInterval(0.001L);
    channel.FastScanDevice().SetStep(0.001L);
    channel.FastScanDevice().SetArmAtScanStart(true);
    channel.FastScanDevice().SetActive(false);
    channel.FastScanDevice().Prepare();  // without the board: builds and delivers at once
    channel.Translator().Translate(channel.GetMethodParameters());
    UploadAsFastScan(channel, false);
    channel.Despatcher().SetMode(LinkMode::Ready);
    frames.clear();
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(FramesWith('R'), Lines{"1 R"});
    EXPECT_FALSE(channel.FastScanArmed());
    EXPECT_FALSE(channel.FastScanReadingBack());
}

// A 0 to 0.1 V sweep in 1 mV steps played by the board: the method's FastScan mode reaches the
// link, the board gets the sweep's 101 codes, and at the end of the scan every point it read
// back is stored, its potential converted from the board's word with the FastScan constants.
TEST_F(ChannelTest, AFastScanSweepStoresEveryPointTheBoardReadsBack) {
    FakeBoard board;
    board.SetEchoOnArm(true);
    fastScanLibrary = FakeBoard::Path();
    Build(1);
    Connect(1);
    Ttorvane0& channel = channels->GetChannel(1);
    namespace layout = envoption_layout;
    TEnvoptionfile& record = channel.Record();
    record.Set(layout::kOptionWord, record.Get(layout::kOptionWord) | 1u << 13);  // the board
    record.Set(layout::kElGain, 1.0L);
    record.Set(layout::kFastScanPotentialOffset, 32768.0L);
    record.Set(layout::kFastScanPotentialGain, 1.0L);
    Tmethodparameters& method = channel.GetMethodParameters();
    run_model_test::LinearSweep(method);
    translator_test::ParamAt(method, "Mode").Working.InUse = true;
    translator_test::ParamAt(method, "Mode").Working.Index = 2;  // FastScan
    translator_test::ParamAt(method, "E start").Working.Value = 0.0;
    translator_test::ParamAt(method, "E end").Working.Value = 0.1;
    translator_test::ParamAt(method, "E step").Working.Value = 0.001;
    // A point per ms: two board points per 2 ms instrument point.
    translator_test::ParamAt(method, "Scanrate").Working.Value = 1.0;
    instruments[0]->SetScanScript({{100, {'D', 0}}});
    host.lines.clear();

    ASSERT_TRUE(channel.Start());
    EXPECT_TRUE(channel.Despatcher().FastScan());
    for (int i = 0; i < 10 && channel.State() == ChannelState::Measuring; ++i) Poll();
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_THAT(board.Calls(), testing::IsSupersetOf({"SetDACWaveformData 101", "Arm"}));
    EXPECT_THAT(host.With("dialog"), testing::IsEmpty());

    const TD_result& result = channel.ResultList().GetCurrentResult();
    ASSERT_EQ(result.Count(), 101);
    for (std::int32_t row = 1; row <= 101; ++row) {
        // The board echoes code 32768 + 8 (row - 1) as the second word, read back in offset
        // binary: 8 (row - 1) counts of 125 uV below the potential offset, with the factor 2.5
        // of the FastScan potential input, negated.
        const long double word = 8.0L * (row - 1);
        const long double volts = -(word - 32768.0L) * 0.000125L * 2.5L;
        // Relative: the stored value went through the same products in another order.
        EXPECT_NEAR(static_cast<double>(result.Get(3, row)), static_cast<double>(volts),
                    1e-12 * std::fabs(static_cast<double>(volts)))
            << "row " << row;
    }
}

}  // namespace
}  // namespace channel_test
