#include "app/main_window_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "instrument/envoptionfile.h"
#include "instrument/usb_drv1.h"
#include "platform/clock.h"
#include "platform/d2xx_simulated.h"
#include "platform/errors.h"
#include "tests/channel/channel_test_support.h"

namespace {

using testing::ElementsAre;
using testing::StrEq;
using testing::ThrowsMessage;

// Options may stand anywhere among the arguments, and the files left over keep their order.
// Leaving the option out gives the same count as "=0".
TEST(ProgramArguments, OptionsAreTakenOutBeforeTheFiles) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> files;
        std::int32_t simulated;
    };
    const Case cases[] = {
        {{}, {}, 0},
        {{"run.kdf"}, {"run.kdf"}, 0},
        {{"--simulated-instruments=1", "run.kdf"}, {"run.kdf"}, 1},
        {{"set.kds", "--simulated-instruments=24", "more"}, {"set.kds", "more"}, 24},
        {{"--simulated-instruments=0"}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ProgramArguments parsed = ParseProgramArguments(c.arguments);
        EXPECT_EQ(parsed.files, c.files);
        EXPECT_EQ(parsed.simulatedInstruments, c.simulated);
    }
}

TEST(ProgramArguments, RefusesUnknownOptionsAndBadCounts) {
    struct Case {
        std::string argument;
        std::string message;
    };
    // The message quotes whatever follows the equals sign, even when that is nothing. Without an
    // equals sign the argument is not this option at all and is refused as unknown.
    const std::string range = " is not a number of simulated instruments (use 0 to 24)";
    const Case cases[] = {
        {"--verbose",
         "unknown option '--verbose' (the options are --simulated-instruments=N, "
         "--simulated-cell=NAME, --help and --version; --help tells what they do)"},
        {"--simulated-instruments",
         "unknown option '--simulated-instruments' (the options are "
         "--simulated-instruments=N, --simulated-cell=NAME, --help and --version; --help "
         "tells what they do)"},
        {"--simulated-instruments=25", "'25'" + range},
        {"--simulated-instruments=-1", "'-1'" + range},
        {"--simulated-instruments=two", "'two'" + range},
        {"--simulated-instruments=", "''" + range},
        {"--simulated-instruments=100", "'100'" + range},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const std::vector<std::string> arguments{c.argument};
        // The whole text is compared, so adding an option to the program means changing the
        // expected list of options here too.
        EXPECT_THAT([&] { ParseProgramArguments(arguments); },
                    ThrowsMessage<std::invalid_argument>(StrEq(c.message)));
    }
}

TEST(ProgramArguments, HelpAndVersionAreAnsweredInsteadOfAStart) {
    const std::vector<std::string> cells = {"redox      a couple (the default)", "rc  1 kOhm"};
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> answer;
    };
    const std::string version = "KelvoSoft 2.5\n";
    // No answer means that the start goes on. When both options are given, the first one decides,
    // so "--version" before "--help" prints the version. Only the exact word counts, which leaves
    // "--helpme" to the parser.
    const Case cases[] = {
        {{}, std::nullopt},
        {{"run.kdf", "--simulated-instruments=1"}, std::nullopt},
        {{"--helpme"}, std::nullopt},  // an unknown option, refused by the parse
        {{"--version"}, version},
        {{"--simulated-instruments=1", "--version", "--help"}, version},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(InformationRequested(c.arguments, "2.5", cells), c.answer);
    }

    // Help is answered even beside an option that ParseProgramArguments would refuse with an
    // exception, so this question has to be asked before the arguments are parsed.
    const std::vector<std::string> help = {"run.kdf", "--help", "--bogus"};
    const std::optional<std::string> text = InformationRequested(help, "2.5", cells);
    ASSERT_TRUE(text.has_value());
    EXPECT_THAT(*text, testing::StartsWith("Usage: kelvosoft [OPTION]... [FILE]\n"));
    // The cell descriptions are passed in by the caller and appear one to a line, indented by six
    // spaces.
    for (const char* part :
         {"  --simulated-instruments=N ", "(0 to 24)", "  --simulated-cell=NAME ",
          "      redox      a couple (the default)\n", "      rc  1 kOhm\n", "  --help ",
          "  --version ", "KELVOSOFT_PROGRAM_FOLDER"})
        EXPECT_THAT(*text, testing::HasSubstr(part));
}

TEST(StartFile, OnlyExactLowerCaseDataExtensionsOpenAFile) {
    struct Case {
        std::string argument;
        std::string extension;
        StartFile opens;
    };
    // The extension runs from the last dot, so "run.kdf.bak" has ".bak". A drive's colon separates
    // like a slash: "D:.kdf" still has the extension ".kdf". Letter case is kept in the extension,
    // and a capital letter is enough to leave the file unopened.
    const Case cases[] = {
        {"C:\\data\\run.kdf", ".kdf", StartFile::DataFile},
        {"/home/lab/data/set.kds", ".kds", StartFile::DataSet},
        {"run.KDF", ".KDF", StartFile::None},
        {"run.Kds", ".Kds", StartFile::None},
        {"run.kdf.bak", ".bak", StartFile::None},
        {"run.kdfx", ".kdfx", StartFile::None},
        {"method.kmf", ".kmf", StartFile::None},
        // A dot before the last separator belongs to a folder, not to the file.
        {"C:\\runs.kdf\\file", "", StartFile::None},
        {"/home/lab/runs.kdf/file", "", StartFile::None},
        {"D:file.kdf", ".kdf", StartFile::DataFile},
        {"D:.kdf", ".kdf", StartFile::DataFile},
        {"noextension", "", StartFile::None},
        {"", "", StartFile::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(ArgumentExtension(c.argument), c.extension);
        EXPECT_EQ(StartFileOf(std::vector<std::string>{c.argument}), c.opens);
    }
    // Only the first file counts.
    EXPECT_EQ(StartFileOf(std::vector<std::string>{"notes.txt", "run.kdf"}), StartFile::None);
    EXPECT_EQ(StartFileOf(std::vector<std::string>{}), StartFile::None);
}

// Zero passes along with the numbers 1 to 24; the first values refused are -1 and 25.
TEST(ChannelNumber, ZeroToTwentyFourPassOthersRaiseTheRangeError) {
    for (const std::int32_t n : {0, 1, 3, 24}) {
        SCOPED_TRACE(n);
        EXPECT_NO_THROW(CheckChannelNumber(n));
    }
    for (const std::int32_t n : {-1, 25, 1000}) {
        SCOPED_TRACE(n);
        EXPECT_THAT([&] { CheckChannelNumber(n); },
                    ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    }
}

TEST(CloseQuestion, AskedWhenAnyChannelMeasures) {
    const ChannelState off = ChannelState::NotConnected;
    const ChannelState idle = ChannelState::Idle;
    const ChannelState measuring = ChannelState::Measuring;
    struct Case {
        std::vector<ChannelState> states;
        bool asks;
    };
    // One measuring channel is enough wherever it stands in the list. Connected but idle channels
    // do not cause the question, and neither does an empty list.
    const Case cases[] = {
        {{}, false},
        {{off}, false},
        {{idle}, false},
        {{measuring}, true},
        {{idle, measuring}, true},
        {{measuring, off}, true},
        {{off, idle, idle}, false},
        {{idle, idle, idle, idle, measuring}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.states));
        EXPECT_EQ(CloseNeedsQuestion(c.states), c.asks);
    }
}

TEST(AboutBox, ReleaseLineFollowsTheRecordsReleaseWord) {
    TEnvoptionfile record;
    // A record that has just been constructed already carries a release number, so the line can be
    // shown before anything is loaded.
    EXPECT_EQ(ReleaseLine(record), "Release 2.236 [3]");
    struct Case {
        std::uint16_t word;
        std::string line;
    };
    // The word is the release in thousandths, always written with three decimals: 5 becomes 0.005
    // and 12345 becomes 12.345. The bracketed number does not depend on it.
    const Case cases[] = {
        {2300, "Release 2.300 [3]"}, {5, "Release 0.005 [3]"}, {12345, "Release 12.345 [3]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        record.Set(envoption_layout::kReleaseNumber, c.word);
        EXPECT_EQ(ReleaseLine(record), c.line);
    }
}

TEST(Lifecycle, EveryStepHasANameAndRunsOnce) {
    std::vector<std::string_view> names;
    // Both lists go into one, so the comparison of pairs below also catches a step that appears in
    // creation and destruction alike, or two steps sharing a name.
    for (const auto steps : {CreationSteps(), DestructionSteps()})
        for (const LifecycleStep step : steps) names.push_back(StepName(step));
    EXPECT_EQ(names.size(), 31u);
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(names[i].empty()) << i;
        for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
    }
    // The settings are read after everything they fill exists, and written while the channels
    // and the history lists still exist.
    const auto creation = CreationSteps();
    // Gives a step's position in its list. A step that is not there gives the list's length, which
    // is greater than every real position.
    const auto at = [](auto steps, LifecycleStep step) {
        return std::find(steps.begin(), steps.end(), step) - steps.begin();
    };
    EXPECT_LT(at(creation, LifecycleStep::CreateMethodGrid),
              at(creation, LifecycleStep::LoadSettings));
    // A file named on the command line is opened only when everything else has been created and
    // the settings have been loaded.
    EXPECT_EQ(creation.back(), LifecycleStep::OpenCommandLineFile);
    const auto destruction = DestructionSteps();
    // Disconnecting works on the channel objects, so they may be freed only afterwards.
    EXPECT_LT(at(destruction, LifecycleStep::DisconnectChannels),
              at(destruction, LifecycleStep::FreeChannels));
    EXPECT_LT(at(destruction, LifecycleStep::SaveSettings),
              at(destruction, LifecycleStep::FreeBatchManagerAndLists));
    EXPECT_EQ(destruction.back(), LifecycleStep::FreeChannels);
}

// The connect controls as the rules leave them.
class RecordingControls : public IDeviceControls {
public:
    void SetConnectEnabled(bool enabled) override { connectEnabled = enabled; }
    // Behaves like a selection box: the text shown follows the chosen entry, and a negative choice
    // clears it. The choice indexes the new entries, so it must be less than their number.
    void SetDevices(const std::vector<SlotListEntry>& entries, std::int32_t chosen) override {
        devices.clear();
        for (const SlotListEntry& e : entries) devices.push_back(e.text);
        selected = chosen;
        text = chosen >= 0 ? devices[static_cast<std::size_t>(chosen)] : "";
        ++fills;
    }
    void SetDeviceText(std::string_view shown) override { text = shown; }

    bool connectEnabled = false;
    // Counts how often the list was replaced. That tells a refresh that left the list alone from
    // one that filled it again with the same entries.
    int fills = 0;
    std::vector<std::string> devices;
    // Starts at a value that is no device index, so a list that was never set cannot pass for one
    // with a selection.
    std::int32_t selected = -2;
    std::string text;
};

class DeviceListTest : public ::testing::Test {
protected:
    // The port table is reached through a global function and outlasts a single test. Clearing it
    // before and after keeps one test's ports out of the next.
    DeviceListTest() { UsbPorts().Reset(); }
    ~DeviceListTest() override { UsbPorts().Reset(); }

    platform::SimulatedFtdiDevice& Attach(const std::string& serial) {
        platform::SimulatedFtdiInfo info;
        info.serialNumber = serial;
        return d2xx.AddDevice(info);
    }

    // Has to be declared before the simulated driver, which is constructed with it; members are
    // built in the order of their declaration.
    platform::VirtualClock clock;
    platform::SimulatedD2xx d2xx{clock};
    TEnvoptionfile record;
    RecordingControls controls;
};

TEST_F(DeviceListTest, NoInstrumentReadsNoDevices) {
    Tkxs_usbport port(1, record, PortLibraries{d2xx});
    // Activating the window again must change nothing: with no instrument the connect button stays
    // enabled, so that a user can still try.
    for (int activation = 0; activation < 2; ++activation) {
        RefreshDeviceList(port, controls);
        EXPECT_TRUE(controls.connectEnabled);
        EXPECT_TRUE(controls.devices.empty());
        EXPECT_EQ(controls.text, "no devices");
    }
}

TEST_F(DeviceListTest, ListsTheInstrumentsAndSelectsTheFirst) {
    Attach("KXA04001");
    Attach("KXA04002");
    Tkxs_usbport port(1, record, PortLibraries{d2xx});
    // Selecting the second entry beforehand shows that a refresh puts the selection back to the
    // first, in the port as well as in the controls.
    port.SetSelectedEntry(1);
    RefreshDeviceList(port, controls);
    // The names shown are the serial numbers without their leading "KX".
    EXPECT_THAT(controls.devices, ElementsAre("A04001", "A04002"));
    EXPECT_EQ(controls.selected, 0);
    EXPECT_EQ(port.SelectedEntry(), 0);
}

TEST_F(DeviceListTest, AnOpenPortKeepsItsInstrumentShown) {
    Attach("KXA04001");
    Tkxs_usbport port(1, record, PortLibraries{d2xx});
    RefreshDeviceList(port, controls);
    // Once the port is open, a refresh must leave the list alone. The second instrument attached
    // below therefore does not appear, and the number of fills stays at 1.
    port.SetOpen(true);
    ASSERT_TRUE(port.IsOpen());
    Attach("KXA04002");
    RefreshDeviceList(port, controls);
    EXPECT_EQ(controls.fills, 1);
    EXPECT_THAT(controls.devices, ElementsAre("A04001"));
}

class ChannelCloseTest : public channel_test::ChannelTest {};

TEST_F(ChannelCloseTest, EveryConnectedChannelGetsTheDisconnectCommand) {
    Build(3);
    Connect(1);
    Connect(3);
    // The state is set directly, without a scan, so that one idle and one measuring channel are
    // disconnected in the same call.
    channels->GetChannel(3).SetState(ChannelState::Measuring);
    // Connecting has already sent frames. Dropping them leaves only what the disconnection sends.
    for (auto& instrument : instruments) instrument->ClearFrames();

    // The question depends on the channels' states, so it is asked while channel 3 still counts as
    // measuring, before anything is disconnected.
    EXPECT_TRUE(CloseNeedsQuestion(ChannelStates(*channels)));
    // Counts the channels that were connected, here 1 and 3. Channel 2 has an instrument but was
    // never connected, so it is neither counted nor sent a frame.
    EXPECT_EQ(DisconnectConnectedChannels(*channels), 2);
    const simulator::HostFrame disconnect{'B', {3, 0, 0, 0, 0}};
    EXPECT_THAT(instruments[0]->Frames(), ElementsAre(disconnect));
    EXPECT_TRUE(instruments[1]->Frames().empty());
    EXPECT_THAT(instruments[2]->Frames(), ElementsAre(disconnect));
}

}  // namespace
