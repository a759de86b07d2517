#include "channel/torvane0.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/kxresultlist.h"
#include "data/tdatacalc.h"
#include "data/tmeasdata_man.h"
#include "instrument/comarraytranslator.h"
#include "instrument/comdespatcher.h"
#include "instrument/envoption_layout.h"
#include "instrument/envoptionfile.h"
#include "instrument/i_config.h"
#include "instrument/tdevice_conf.h"
#include "instrument/tmethodconfigurator.h"
#include "platform/byte_order.h"
#include "tests/channel/channel_test_support.h"

namespace {

using channel_test::ChannelTest;
namespace layout = envoption_layout;

constexpr std::uint16_t kBooster = 1u << 7;
constexpr std::uint16_t kBoosterTypeII = 1u << 14;

Tmethodparameter& TopLevel(Tmethodparameters& set, const std::string& name) {
    for (std::int32_t i = 1; i <= set.Count(); ++i)
        if (set.Param(i).Working.Name == name) return set.Param(i);
    ADD_FAILURE() << name;
    return set.Param(1);
}

// Group ("Method") and technique, the set's index rebuilt for the technique's parameters.
void SelectTechnique(Tmethodparameters& method, std::int32_t group, std::int32_t technique) {
    TopLevel(method, "Method").Working.Index = group;
    TopLevel(method, "Technique").Working.Index = technique;
    for (int i = 0; i < 3; ++i) method.RebuildIndex();
}

TEST_F(ChannelTest, EachChannelWiresItsOwnRecordWhileTheLastBuiltIsCurrent) {
    Build(0);
    channels->GetChannel(3);
    EXPECT_EQ(InstrumentRecords().CurrentInstrumentRecord(), &channels->GetChannel(3).Record());

    for (std::int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        Ttorvane0& channel = channels->GetChannel(n);
        EXPECT_EQ(channel.ChannelIndex(), n);
        EXPECT_EQ(channel.Despatcher().ChannelIndex(), n);
        EXPECT_EQ(channel.Despatcher().DeviceConf(), &channel.DeviceConf());
        EXPECT_EQ(channel.DataCalc().Channel, n);
        EXPECT_EQ(&channel.DataCalc().Record(), &channel.Record());
        EXPECT_EQ(channel.DataManager().ChannelIndex(), n);
        EXPECT_EQ(channel.DataManager().Record(), &channel.Record());
        EXPECT_EQ(channel.DataManager().CurrentLine(), &channel.ResultList().GetResult(1));
        EXPECT_EQ(channel.ResultList().ChannelNumber, n);
    }
}

// The current ranges are 1.2 times wider with a type II booster in the program's current
// instrument record, for every channel alike; a channel's own option counts only while its
// record is the current one. Each row's values are converted after the previous row's, so a
// converter that kept the full scales of an earlier row shows.
TEST_F(ChannelTest, EveryChannelTakesTheRangeFactorOfTheCurrentRecord) {
    Build(0);
    Ttorvane0& first = channels->GetChannel(1);
    Ttorvane0& second = channels->GetChannel(2);  // built last: the current record
    constexpr std::uint8_t kRange = 4;            // 1 mA
    const long double plainPerCount = first.DeviceConf().CurrentPerCount(kRange);
    const long double plainCurrent = first.DataCalc().RawToCurrent(40000, kRange, 0);
    struct Row {
        const char* name;
        std::uint16_t firstOptions;
        std::uint16_t secondOptions;
        Ttorvane0* current;
        long double factor;
    };
    const Row rows[] = {
        {"booster in the first, the second current", kBooster | kBoosterTypeII, 0, &second, 1},
        {"the first current", kBooster | kBoosterTypeII, 0, &first, 1.2L},
        {"booster in the second, the first current", 0, kBooster | kBoosterTypeII, &first, 1},
        {"the second current", 0, kBooster | kBoosterTypeII, &second, 1.2L},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        first.Record().Set(layout::kOptionWord, row.firstOptions);
        second.Record().Set(layout::kOptionWord, row.secondOptions);
        InstrumentRecords().SetCurrentInstrumentRecord(&row.current->Record());
        for (Ttorvane0* channel : {&first, &second}) {
            SCOPED_TRACE(channel->ChannelIndex());
            // Tolerance: the results differ from the plain ones by one rounded factor; the
            // booster offset is zero in the default calibration.
            EXPECT_NEAR(
                static_cast<double>(channel->DeviceConf().CurrentPerCount(kRange) / plainPerCount),
                static_cast<double>(row.factor), 1e-15);
            EXPECT_NEAR(static_cast<double>(channel->DataCalc().RawToCurrent(40000, kRange, 0) /
                                            plainCurrent),
                        static_cast<double>(row.factor), 1e-15);
        }
    }
}

// The IR compensation travels as a share of the current range's full scale: with a type II
// booster in the current record the same resistance gives a code 1.2 times larger, on every
// channel.
TEST_F(ChannelTest, TheTranslatorScalesWithTheCurrentRecordsRanges) {
    Build(0);
    Ttorvane0& first = channels->GetChannel(1);
    Ttorvane0& second = channels->GetChannel(2);
    first.Record().Set(layout::kOptionWord, kBooster | kBoosterTypeII);
    const auto irCode = [](Ttorvane0& channel) -> std::int64_t {
        Tmethodparameters& method = channel.GetMethodParameters();
        method.RebuildIndex();
        channel.Translator().Translate(method);
        Tmethodparameter& feedback = TopLevel(method, "IR feedback");
        feedback.Working.Flag = true;
        const std::uint8_t range = channel.Translator().State().CurrentRange;
        // 25,000 counts on the plain instrument.
        TopLevel(*feedback.ChildSet, "Compensation").Working.Value =
            static_cast<double>(25000.0L / (32768 * 10.0L / std::pow(10.0L, range)));
        feedback.ChildSet->RebuildIndex();
        const std::int32_t before = channel.Translator().LastIndex();
        channel.Translator().TranslateParameter(feedback);
        if (channel.Translator().LastIndex() != before + 1) {
            ADD_FAILURE() << "no entry";
            return -1;
        }
        return channel.Translator().GetEntryField(before + 1, 3);
    };
    // The second channel, built last, is current and has no booster.
    EXPECT_EQ(irCode(first), 25000);
    EXPECT_EQ(irCode(second), 25000);
    InstrumentRecords().SetCurrentInstrumentRecord(&first.Record());
    EXPECT_EQ(irCode(first), 30000);
    EXPECT_EQ(irCode(second), 30000);
}

// A record file edited after the last synchronisation keeps the checksum the instrument
// holds: a channel built from it is not in step until the instrument's identity says so.
TEST_F(ChannelTest, ARecordFromTheFileIsNotInStepWithTheInstrumentUntilConnected) {
    Build(1);
    auto identity = instruments[0]->Identity();
    platform::WriteU32Le(&identity[8], 0xB3A9);
    instruments[0]->SetIdentity(identity);
    channels.reset();

    TEnvoptionfile file;
    file.SetText(envoption_layout::kStoredSerial,
                 std::string(identity.begin(), identity.begin() + 8));
    file.Set(envoption_layout::kChecksum, 0xB3A9u);
    file.Set(envoption_layout::kCurrentRangeGain[5], 1.2345L);  // never sent to the instrument
    file.SaveToFile(temp / "torvane.kos");

    channels = std::make_unique<Tchannels>(Services());
    Ttorvane0& channel = channels->GetChannel(1);
    EXPECT_EQ(channel.Record().Get(envoption_layout::kChecksumCopy), 0u);
    Connect(1);
    EXPECT_FALSE(channel.Record().Synchronized());
}

TEST_F(ChannelTest, NewChannelIsNotConnectedAndReportsItselfChanged) {
    Build(0);
    Ttorvane0& channel = channels->GetChannel(1);
    EXPECT_EQ(channel.State(), ChannelState::NotConnected);
    EXPECT_TRUE(channel.Changed());
    EXPECT_TRUE(channel.IsCurrentChannel());
    EXPECT_FALSE(channels->GetChannel(2).IsCurrentChannel());
}

TEST_F(ChannelTest, TheMethodSetReachesTheChannelsOwnConfigurator) {
    Build(0);
    Ttorvane0& channel = channels->GetChannel(1);
    Tmethodparameters& method = channel.GetMethodParameters();
    EXPECT_EQ(&method, &channel.ResultList().CurrentMethod);
    method.Param(1).Working.Index = 1;  // cyclic voltammetry
    method.Param(2).Working.Index = 0;
    method.RebuildIndex();
    EXPECT_EQ(channel.Configurator().CurrentGroup(), 1);
    EXPECT_TRUE(method.OnValidate);
    EXPECT_TRUE(method.OnMethodChanged);
}

// The analysis defaults, for the three groups that keep stored results and one that does
// not: applying leaves the result's switch as it was; saving switches the channel's group on
// and never carries stored results into it.
TEST_F(ChannelTest, AnalysisDefaultsCarrySettingsButNoResults) {
    Build(0);
    Ttorvane0& channel = channels->GetChannel(1);
    struct Case {
        std::string group;
        std::string setting;     // a float of the group's settings
        std::string resultList;  // the list of stored results, or empty
        std::string resultFlag;  // the switch of stored results, or empty
    };
    const Case cases[] = {
        {"Peaks", "Minimum height", "Peakresults", ""},
        {"Levels", "Threshold slope", "Levelresults", ""},
        {"Corrosion", "Area", "", "Corrosion results"},
        {"Solarcell", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        Toptionresults& own = channel.OptionResults();
        Toptionresults& result = channel.ResultList().GetCurrentResult().OptionSet;
        Tmethodparameter& ownGroup = TopLevel(own, c.group);
        Tmethodparameter& resultGroup = TopLevel(result, c.group);

        resultGroup.Working.Flag = false;
        if (!c.setting.empty()) TopLevel(*ownGroup.ChildSet, c.setting).Working.Value = 0.75;
        channel.ApplyAnalysisDefaults(c.group);
        EXPECT_FALSE(resultGroup.Working.Flag);
        if (!c.setting.empty()) {
            EXPECT_EQ(TopLevel(*resultGroup.ChildSet, c.setting).Working.Value, 0.75);
        }

        // A search stored results in the result's group.
        if (!c.setting.empty()) TopLevel(*resultGroup.ChildSet, c.setting).Working.Value = 0.5;
        if (!c.resultList.empty()) {
            Tmethodparameter& list = TopLevel(*resultGroup.ChildSet, c.resultList);
            dynamic_cast<Tdynamiclistparameters&>(*list.ChildSet).SetCount(3);
            list.Working.Rows = 3;
        }
        if (!c.resultFlag.empty())
            TopLevel(*resultGroup.ChildSet, c.resultFlag).Working.Flag = true;
        ownGroup.Working.Flag = false;
        channel.SaveAnalysisDefaults(c.group);

        EXPECT_TRUE(ownGroup.Working.Flag);
        if (!c.setting.empty()) {
            EXPECT_EQ(TopLevel(*ownGroup.ChildSet, c.setting).Working.Value, 0.5);
        }
        if (!c.resultList.empty()) {
            Tmethodparameter& list = TopLevel(*ownGroup.ChildSet, c.resultList);
            EXPECT_EQ(list.Working.Rows, 0);
            EXPECT_EQ(dynamic_cast<Tdynamiclistparameters&>(*list.ChildSet).RowCount(), 0);
            EXPECT_EQ(TopLevel(*resultGroup.ChildSet, c.resultList).Working.Rows, 3);
        }
        if (!c.resultFlag.empty()) {
            EXPECT_FALSE(TopLevel(*ownGroup.ChildSet, c.resultFlag).Working.Flag);
            EXPECT_TRUE(TopLevel(*resultGroup.ChildSet, c.resultFlag).Working.Flag);
        }
    }
    EXPECT_THAT([&] { channel.ApplyAnalysisDefaults("Noise"); },
                testing::Throws<std::invalid_argument>());
}

// A start uploads the array only when it changed, and starts the scan only when the
// instrument holds the array it is to run.
TEST_F(ChannelTest, StartUploadsChangedArraysAndNeverRunsARefusedOne) {
    Build(1);
    Connect(1);
    Ttorvane0& channel = channels->GetChannel(1);
    simulator::SimulatedInstrument& instrument = *instruments[0];
    frames.clear();

    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(channel.State(), ChannelState::Measuring);
    EXPECT_EQ(frames, (std::vector<std::string>{"1 M", "1 R"}));
    EXPECT_EQ(instrument.LastMethod().size(), channel.Translator().ByteLength() / 4u);
    EXPECT_EQ(host.With("main"), (std::vector<std::string>{"main Method uploaded"}));
    EXPECT_EQ(channel.DataManager().PointCounter(), 0);

    // The same method again: no upload.
    channel.SetState(ChannelState::Idle);
    channel.Despatcher().SetMode(LinkMode::Ready);
    frames.clear();
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(frames, (std::vector<std::string>{"1 R"}));

    // A changed method the instrument refuses: idle again, told, nothing started; the next
    // start sends the array again.
    channel.SetState(ChannelState::Idle);
    channel.Despatcher().SetMode(LinkMode::Ready);
    channel.GetMethodParameters().ParamByName("E end").Working.Value = 0.25;
    instrument.SetWrongStatus(3);
    frames.clear();
    host.lines.clear();
    EXPECT_FALSE(channel.Start());
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_EQ(frames, (std::vector<std::string>{"1 M"}));
    EXPECT_EQ(host.With("main"), (std::vector<std::string>{"main Method upload failed"}));
    instrument.SetWrongStatus(0);
    frames.clear();
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(frames, (std::vector<std::string>{"1 M", "1 R"}));
}

TEST_F(ChannelTest, AMethodThatDoesNotTranslateStartsNothing) {
    Build(1);
    Connect(1);
    Ttorvane0& channel = channels->GetChannel(1);
    // 10 mV steps at 0.1 mV/s are 100 s apart, beyond the longest point interval the
    // instrument can be given.
    channel.GetMethodParameters().RebuildIndex();
    channel.GetMethodParameters().ParamByName("Scanrate").Working.Value = 1e-4;
    frames.clear();
    EXPECT_FALSE(channel.Start());
    EXPECT_EQ(channel.State(), ChannelState::Idle);
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(host.With("dialog").size(), 1u);
}

// A cyclic voltammetry whose "E step" rounds to no step of the converter (one count is
// 0.333 mV) would run far faster than its scan rate; at 500 mV/s the instrument would refuse
// the array. The start sends nothing and names the least step; the method keeps the value.
TEST_F(ChannelTest, AStepBelowTheConverterIsRefusedBeforeAnythingIsSent) {
    Build(1);
    Connect(1);
    Ttorvane0& channel = channels->GetChannel(1);
    Tmethodparameters& method = channel.GetMethodParameters();
    SelectTechnique(method, 1, 0);
    const std::string refusal =
        "dialog cannot translate \"E step\" into instrument commands: 0.15 mV is less than the "
        "least step this instrument's potential converter makes, 0.333 mV; change the value "
        "and start again";
    for (double scanrate : {0.02, 0.5}) {
        SCOPED_TRACE(scanrate);
        TopLevel(method, "E step").Working.Value = 0.00015;
        TopLevel(method, "Scanrate").Working.Value = scanrate;
        frames.clear();
        host.lines.clear();
        EXPECT_FALSE(channel.Start());
        EXPECT_EQ(channel.State(), ChannelState::Idle);
        EXPECT_TRUE(frames.empty());
        EXPECT_TRUE(instruments[0]->LastMethod().empty());
        EXPECT_EQ(host.With("dialog"), (std::vector<std::string>{refusal}));
        EXPECT_EQ(TopLevel(method, "E step").Working.Value, 0.00015);
    }

    // A step the converter makes is taken, and the run starts.
    TopLevel(method, "E step").Working.Value = 0.001;
    frames.clear();
    ASSERT_TRUE(channel.Start());
    EXPECT_EQ(frames, (std::vector<std::string>{"1 M", "1 R"}));
    EXPECT_THAT(host.With("notice"), testing::IsEmpty());
}

// A step between two whole numbers of the converter's counts runs as the nearer one: 2.5 mV
// is 7.5 counts of 0.333 mV and runs as 8, 2.667 mV. The start says so and goes on, the method
// keeps the typed value, and the run's report keeps the notice.
TEST_F(ChannelTest, ARoundedStepIsSaidAndTheRunGoesOn) {
    Build(1);
    Connect(1);
    Tmethodparameters& method = channels->GetChannel(1).GetMethodParameters();
    SelectTechnique(method, 0, 0);
    TopLevel(method, "E step").Working.Value = 0.0025;
    host.lines.clear();
    ASSERT_TRUE(channels->GetChannel(1).Start());
    const std::string notice =
        "E step 2.5 mV runs as 2.667 mV, a whole number of this instrument's potential "
        "converter steps of 0.333 mV";
    EXPECT_EQ(host.With("notice"), (std::vector<std::string>{"notice " + notice}));
    EXPECT_THAT(host.With("dialog"), testing::IsEmpty());
    EXPECT_EQ(TopLevel(method, "E step").Working.Value, 0.0025);
    EXPECT_EQ(channels->GetChannel(1).ResultList().RunNotices, (std::vector<std::string>{notice}));
}

}  // namespace
