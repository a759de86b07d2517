// FastScan runs through the channel's real waveform device: the board's library is missing
// beside the test programs, and a scripted one is loaded from its own folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "instrument/comarraytranslator.h"
#include "instrument/fs_device.h"
#include "parameters/g_database.h"
#include "tests/channel/channel_test_support.h"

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

}  // namespace
}  // namespace channel_test
