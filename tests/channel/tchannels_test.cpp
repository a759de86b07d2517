#include "channel/tchannels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/kxresultlist.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"
#include "instrument/tmethodconfigurator.h"
#include "tests/channel/channel_test_support.h"

namespace {

using channel_test::ChannelTest;
using Bytes = std::vector<std::uint8_t>;

const Bytes kScanEnd = {'D', 0};

// One plain point record: current and potential words.
Bytes PointRecord(std::uint16_t current, std::uint16_t potential) {
    return {'D',
            1,
            static_cast<std::uint8_t>(current & 0xFF),
            static_cast<std::uint8_t>(current >> 8),
            static_cast<std::uint8_t>(potential & 0xFF),
            static_cast<std::uint8_t>(potential >> 8)};
}

TEST_F(ChannelTest, GrowingTheListBuildsEachChannelWithItsOwnIndex) {
    Build(0);
    EXPECT_EQ(channels->Count(), 1);
    EXPECT_EQ(channels->ActiveIndex(), 1);
    channels->GetChannel(2);
    channels->GetChannel(5);
    EXPECT_EQ(channels->Count(), 5);
    for (std::int32_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(channels->GetChannel(n).ChannelIndex(), n);
        EXPECT_EQ(channels->GetChannel(n).Despatcher().Port().ChannelIndex(), n);
    }
    // Channel 5 was built last.
    EXPECT_EQ(InstrumentRecords().CurrentInstrumentRecord(), &channels->GetChannel(5).Record());
    channels->SetActive(7);
    EXPECT_EQ(channels->Count(), 7);
    EXPECT_EQ(ProgramChannels().CurrentChannel, 7);
    EXPECT_TRUE(channels->GetChannel(7).IsCurrentChannel());
    EXPECT_THAT([&] { channels->GetChannel(0); },
                testing::ThrowsMessage<EztlistError>(testing::StrEq("list index 0 out of bounds")));
}

TEST_F(ChannelTest, PollReportsChangesOncePerPollAndOnlyToAListener) {
    Build(0);
    channels->GetChannel(2);
    // Without a listener the flags stay for the next poll that has one.
    Poll();
    EXPECT_TRUE(channels->GetChannel(1).Changed());
    EXPECT_TRUE(channels->GetChannel(2).Changed());

    int raised = 0;
    channels->OnChange = [&](Tchannels& sender) {
        EXPECT_EQ(&sender, channels.get());
        ++raised;
    };
    Poll();
    EXPECT_EQ(raised, 1);  // two channels changed, one event
    EXPECT_FALSE(channels->GetChannel(1).Changed());
    Poll();
    EXPECT_EQ(raised, 1);

    // A poll less than 0.1 s after the previous one ended does nothing.
    channels->GetChannel(2).MarkChanged();
    Poll(50);
    EXPECT_EQ(raised, 1);
    Poll(60);
    EXPECT_EQ(raised, 2);

    // The gap is timed on the tick counter: a wall clock set back an hour (the end of daylight
    // saving) held every poll back for that hour before.
    clock.StepWallClock(-1.0 / 24);
    channels->GetChannel(2).MarkChanged();
    Poll(200);
    EXPECT_EQ(raised, 3);
}

TEST_F(ChannelTest, PollParsesOnlyOpenPorts) {
    Build(2);
    Connect(2);
    // Channel 1 has no port open; channel 2's instrument reports error 7.
    instruments[1]->Device().Send(Bytes{'E', 7});
    host.lines.clear();
    Poll();
    EXPECT_EQ(host.With("error"), (std::vector<std::string>{"error 7"}));
    EXPECT_FALSE(channels->GetChannel(1).Despatcher().IsPortOpen());
}

// The host learns which channel's link made each report, so that the service window can
// follow the active channel; the poll pause stays with the list.
TEST_F(ChannelTest, EachChannelsReportsComeTaggedWithItsNumber) {
    Build(2);
    Connect(1);
    Connect(2);
    host.lines.clear();
    host.tagged.clear();

    ASSERT_TRUE(channels->GetChannel(2).Despatcher().TestConnection());
    Tdespatch& first = channels->GetChannel(1).Despatcher();
    first.SetMode(LinkMode::Exchange);
    const std::array<std::uint8_t, 5> setIdle = {144, 0, 0, 0, 0};
    EXPECT_FALSE(first.SendCommandNoAck(setIdle));
    EXPECT_TRUE(channels->PollPaused());
    first.SetMode(LinkMode::Ready);
    channels->GetChannel(2).Despatcher().SetMode(LinkMode::Text);
    instruments[0]->Device().Send(Bytes{'E', 9});
    instruments[1]->Device().Send(Bytes{'x'});
    Poll();

    EXPECT_THAT(host.tagged,
                testing::ElementsAre("2 status1 processing Cmd", "2 status1 Cmd executed",
                                     "1 status1 Cmd unavailable",
                                     "1 message busy, cmd 144 not sent", "1 error 9", "2 text x"));
    EXPECT_THAT(host.With("paused"), testing::ElementsAre("paused 1", "paused 0", "paused 0"));
}

TEST_F(ChannelTest, PollStaysAwayWhileAnExchangeOwnsAPort) {
    Build(1);
    Connect(1);
    int raised = 0;
    channels->OnChange = [&](Tchannels&) { ++raised; };
    channels->GetChannel(1).MarkChanged();
    clock.Advance(200);

    // The timer fires inside the query's wait, which pumps events; the instrument is silent,
    // so the wait lasts its whole time-out.
    int ticks = 0;
    const std::size_t actor = clock.AddActor([&] {
        ++ticks;
        channels->ChannelTimer();
    });
    instruments[0]->SetSilent(true);
    std::array<std::uint8_t, 9> query{};
    EXPECT_FALSE(channels->GetChannel(1).Despatcher().SendQuery(query));
    clock.RemoveActor(actor);
    EXPECT_GT(ticks, 100);
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(channels->PollPaused());

    // A tick that arrives while a poll runs returns at once as well.
    channels->OnChange = [&](Tchannels& sender) {
        ++raised;
        sender.ChannelTimer();
    };
    Poll();
    EXPECT_EQ(raised, 1);
}

TEST_F(ChannelTest, SynchronisedStartWithOneChannelBuildsTheSecond) {
    Build(0);
    channels->StartAllSynchronised();
    EXPECT_EQ(channels->Count(), 2);
    EXPECT_EQ(channels->GetChannel(2).State(), ChannelState::NotConnected);
    EXPECT_EQ(channels->GetChannel(1).State(), ChannelState::NotConnected);
}

// Two armed channels: both arrays reach their instruments before the first start frame, the
// passive channel runs the active one's method, and both data managers start.
TEST_F(ChannelTest, SynchronisedStartUploadsEveryArrayBeforeTheFirstStart) {
    Build(2);
    Connect(1);
    Connect(2);
    channels->GetChannel(1).GetMethodParameters().ParamByName("E end").Working.Value = 0.375;
    frames.clear();
    channels->StartAllSynchronised();

    EXPECT_EQ(frames, (std::vector<std::string>{"1 M", "2 M", "1 R", "2 R"}));
    for (std::int32_t n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        Ttorvane0& channel = channels->GetChannel(n);
        EXPECT_EQ(channel.State(), ChannelState::Measuring);
        EXPECT_EQ(channel.Despatcher().Mode(), LinkMode::Scan);
        EXPECT_EQ(channel.GetMethodParameters().ParamByName("E end").Working.Value, 0.375);
        EXPECT_EQ(instruments[n - 1]->Frames().back(), (simulator::HostFrame{'R', {0, 0}}));
        EXPECT_EQ(instruments[n - 1]->LastMethod(), instruments[0]->LastMethod());
        EXPECT_EQ(channel.ResultList().CurrentMethod.ParamByName("E end").Working.Value, 0.375);
    }
    // Each copy keeps its own channel's configurator.
    Tmethodparameters& second = channels->GetChannel(2).GetMethodParameters();
    second.Param(1).Working.Index = 1;
    second.RebuildIndex();
    EXPECT_EQ(channels->GetChannel(2).Configurator().CurrentGroup(), 1);
    EXPECT_EQ(channels->GetChannel(1).Configurator().CurrentGroup(), 0);
}

// Which channels a synchronised start runs: only connected idle channels whose array the
// instrument took. A channel without instrument is never promoted, a refused upload leaves
// its channel idle with the reason on the status, and a running channel keeps its run and its
// method.
TEST_F(ChannelTest, SynchronisedStartRunsOnlyArmedChannelsWhoseUploadWasTaken) {
    const ChannelState off = ChannelState::NotConnected;
    const ChannelState idle = ChannelState::Idle;
    const ChannelState run = ChannelState::Measuring;
    struct Case {
        const char* name;
        std::vector<ChannelState> states;  // before the start; off leaves it unconnected
        int refusing;                      // instrument that refuses the array, 0 none
        std::vector<ChannelState> after;
        std::vector<std::string> frames;
        std::int32_t active = 1;
    };
    const Case cases[] = {
        {"all armed",
         {idle, idle, idle},
         0,
         {run, run, run},
         {"1 M", "2 M", "3 M", "1 R", "2 R", "3 R"}},
        {"second not connected",
         {idle, off, idle},
         0,
         {run, off, run},
         {"1 M", "3 M", "1 R", "3 R"}},
        {"first not connected",
         {off, idle, idle},
         0,
         {off, run, run},
         {"2 M", "3 M", "2 R", "3 R"}},
        {"second refuses",
         {idle, idle, idle},
         2,
         {run, idle, run},
         {"1 M", "2 M", "3 M", "1 R", "3 R"}},
        {"third running", {idle, idle, run}, 0, {run, run, run}, {"1 M", "2 M", "1 R", "2 R"}},
        {"first running, second active",
         {run, idle, idle},
         0,
         {run, run, run},
         {"2 M", "3 M", "2 R", "3 R"},
         2},
    };
    Build(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        channels.reset();
        channels = std::make_unique<Tchannels>(Services());
        for (std::int32_t n = 1; n <= 3; ++n) {
            channels->GetChannel(n);
            if (c.states[n - 1] != off) Connect(n);
            channels->GetChannel(n).SetState(c.states[n - 1]);
            // Each method starts elsewhere, so that a copy shows.
            channels->GetChannel(n).GetMethodParameters().ParamByName("E start").Working.Value =
                0.125L * n;
        }
        channels->SetActive(c.active);
        if (c.refusing != 0) instruments[c.refusing - 1]->SetWrongStatus(3);
        frames.clear();
        host.lines.clear();
        channels->StartAllSynchronised();

        // A measuring channel keeps its own method: its run reads it again at every split.
        for (std::int32_t n = 1; n <= 3; ++n) {
            const long double start =
                channels->GetChannel(n).GetMethodParameters().ParamByName("E start").Working.Value;
            EXPECT_EQ(start, 0.125L * (c.states[n - 1] == run ? n : c.active)) << "channel " << n;
        }

        std::vector<ChannelState> after;
        for (std::int32_t n = 1; n <= 3; ++n) after.push_back(channels->GetChannel(n).State());
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(frames, c.frames);
        const std::vector<std::string> failed = {"main Method upload failed"};
        EXPECT_EQ(host.With("main Method upload failed"),
                  c.refusing != 0 ? failed : std::vector<std::string>{});

        if (c.refusing != 0) instruments[c.refusing - 1]->SetWrongStatus(0);
    }
}

TEST_F(ChannelTest, AbortAllStopsEveryRunningChannelThroughItsInstrument) {
    Build(2);
    Connect(1);
    Connect(2);
    for (auto& instrument : instruments) {
        std::vector<simulator::SimulatedInstrument::TimedRecord> script;
        for (std::uint32_t k = 1; k <= 50; ++k)
            script.push_back({k * 100, PointRecord(static_cast<std::uint16_t>(32768 + k), 32768)});
        instrument->SetScanScript(script);
    }
    channels->StartAllSynchronised();
    Poll(1000);
    const std::int32_t midScan = channels->GetChannel(1).DataManager().PointCounter();
    EXPECT_GT(midScan, 0);

    // The instruments end their scans when they see the abort input.
    std::vector<bool> ended(2, false);
    const std::size_t actor = clock.AddActor([&] {
        for (std::size_t i = 0; i < instruments.size(); ++i)
            if (!ended[i] && instruments[i]->AbortActive()) {
                ended[i] = true;
                instruments[i]->Device().Send(kScanEnd);
            }
    });
    channels->AbortAll();
    EXPECT_EQ(channels->GetChannel(1).State(), ChannelState::Measuring);
    EXPECT_EQ(channels->GetChannel(2).State(), ChannelState::Measuring);
    EXPECT_FALSE(channels->AllIdle());
    Poll();
    clock.RemoveActor(actor);
    EXPECT_EQ(ended, (std::vector<bool>{true, true}));
    EXPECT_EQ(channels->GetChannel(1).State(), ChannelState::Idle);
    EXPECT_EQ(channels->GetChannel(2).State(), ChannelState::Idle);
    EXPECT_TRUE(channels->AllIdle());
    EXPECT_LT(channels->GetChannel(1).DataManager().PointCounter(), 50);
    EXPECT_EQ(host.With("main Scan completed").size(), 2u);
}

TEST_F(ChannelTest, ClearAllResultsEmptiesEveryChannel) {
    Build(0);
    for (std::int32_t n = 1; n <= 2; ++n) channels->GetChannel(n).ResultList().GetResult(3);
    channels->ClearAllResults();
    EXPECT_EQ(channels->GetChannel(1).ResultList().Count(), 1);
    EXPECT_EQ(channels->GetChannel(2).ResultList().Count(), 1);
}

}  // namespace
