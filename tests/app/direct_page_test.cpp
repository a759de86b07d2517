/*
 * Checks the direct control page by driving its handlers and looking at the frames a simulated
 * instrument receives. A test first adapts the page to a model, then writes into the page's
 * controls as a user would and calls the handler for that control. Results are read back from four
 * places: the received frames, the recorded messages, the recorded panel lines, and the page's own
 * controls, visibility and display state. Frames and messages accumulate until they are cleared,
 * so a test with several steps clears them between steps.
 */
#include "app/direct_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/tdatacalc.h"
#include "instrument/qvb_bdirect.h"
#include "instrument/qvb_direct.h"
#include "instrument/tdevice_conf.h"
#include "platform/errors.h"
#include "platform/message_sink.h"
#include "tests/instrument/link_fakes.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Bits of the option word that Adapt writes into the record. They are single-bit masks, so a test
// can combine several in one options argument.
constexpr std::uint16_t kBoosterOption = 1 << 7;
constexpr std::uint16_t kTessel32Option = 1 << 9;

// Stands in for the status panels: each update is kept as one line in order of arrival, so a test
// can check both the text and which panel was written first. Setting panel 1 to "I = 0" is stored
// as "1 I = 0".
class RecordingPanels {
public:
    void SetPanelText(std::int32_t panel, const std::string& text) {
        lines.push_back(std::to_string(panel) + " " + text);
    }
    // Grows for the whole test, since Adapt does not clear it. A test that counts lines relies on
    // nothing having written to a panel earlier.
    std::vector<std::string> lines;
};

// The direct page on one channel whose link runs to a simulated instrument. Every frame the
// instrument receives is what the page sent.
class DirectPageTest : public LinkTest {
protected:
    // Connects the collaborators before a test touches the page. The configuration is given its
    // record first because the calibration is then set from both of them. The page itself gets no
    // channel here; Adapt binds it once the model is known.
    DirectPageTest() {
        conf.SetRecord(record);
        despatch->SetDeviceConf(&conf);
        calc.SetCalibration(record, conf);
        control.SetDespatcher(despatch.get());
        direct.SetDespatcher(despatch.get());
        // The callback captures the fixture, which is sound because the page is a member of it and
        // is destroyed before the panels it writes to, members being destroyed in reverse order of
        // declaration.
        page.OnStatusText = [this](std::int32_t panel, const std::string& text) {
            panels.SetPanelText(panel, text);
        };
    }

    // Makes the record a model, adapts the page to it and forgets what that sent.
    void Adapt(std::uint16_t options, const std::function<void(DerivedFlags&)>& flags) {
        // The model must be complete before the page is bound and adapted, because the page
        // derives its lists and visibility from it. The flags are reset first, so a second Adapt
        // in the same test does not inherit marks from the previous model. An empty function
        // leaves them at their defaults.
        record.Set(envoption_layout::kOptionWord, options);
        record.Flags() = DerivedFlags{};
        if (flags) flags(record.Flags());
        page.BindChannel(&channel);
        page.ApplyInstrumentCapabilities();
        // Adapting can itself send frames, for instance to switch the cell off on a layout change,
        // so these are dropped to let a test compare against exactly what its own action sent.
        instrument->ClearFrames();
        messages.Clear();
    }

    // Each frame as "lead byte byte ...", the lead as a letter.
    std::vector<std::string> Sent() const {
        std::vector<std::string> texts;
        for (const simulator::HostFrame& frame : instrument->Frames()) {
            // The lead is a character code and the body bytes are printed in decimal. A lead of
            // 'B' with body 53, 0, 128, 0, 0 becomes "B 53 0 128 0 0". Words appear low byte
            // first, so the pair "0 128" is 0x8000.
            std::string text(1, static_cast<char>(frame.lead));
            for (std::uint8_t byte : frame.body) text += " " + std::to_string(byte);
            texts.push_back(text);
        }
        return texts;
    }

    // Returns copies of the message texts in the order they were raised, so that a matcher can
    // check both the wording and the count.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const platform::Message& message : messages.Messages()) texts.push_back(message.text);
        return texts;
    }

    // Declaration order matters from here on: the channel is constructed from the control, the
    // direct control, the calibration and the configuration, and the page from the message sink,
    // so each must be declared after what it uses.
    Tdevice_conf conf;
    Tdatacalc calc{1};
    Tinstrumentcontrol control;
    TQVBdirectcontrol direct{record, clock, host};
    DirectChannel channel{record, control, direct, *despatch, calc, conf};
    platform::RecordingMessageSink messages;
    RecordingPanels panels;
    DirectPage page{clock, messages};
};

// Model marks to pass to Adapt, which applies them to freshly reset flags. The plain model
// therefore changes nothing, and a Mirlo carries the Brisane flag as well as its own.
const auto kPlainModel = [](DerivedFlags&) {};
const auto kMarkBrisane = [](DerivedFlags& f) { f.IsBrisane = true; };
const auto kMarkMirlo = [](DerivedFlags& f) { f.IsBrisane = f.IsMirlo = true; };
const auto kMarkGemmel = [](DerivedFlags& f) { f.IsGemmelS = true; };

TEST_F(DirectPageTest, InternalLoadConnectionIsSentAsTenMegaohmWithItsDummy) {
    Adapt(0, kMarkMirlo);
    // An item number has a meaning only within its connection layout, so the test stops here if
    // the layout is not the one that item 3 below is taken from.
    ASSERT_EQ(page.ConnectionLayout(), 3);
    DirectControls& controls = page.Controls();
    controls.connectionItem = 3;  // "100ohm Estat"
    page.connectlistComboBoxChange();
    EXPECT_TRUE(controls.cellEnabled);
    EXPECT_FALSE(controls.cellOn);
    // The configuration byte, then the connection with the cell off.
    EXPECT_THAT(Sent(), ElementsAre("B 0 129 0 0 0", "B 16 5 0 0 0", "C 72 6 0 0 0"));

    // Once the connection is selected, the cell check sends just the connection and its companion
    // frame. The second byte after the code 16 turns from 0 to 1 for the cell being on, and the
    // configuration byte is not repeated.
    instrument->ClearFrames();
    controls.cellOn = true;
    page.ConnectcheckClick();
    EXPECT_THAT(Sent(), ElementsAre("B 16 5 1 0 0", "C 72 6 0 0 0"));
}

TEST_F(DirectPageTest, CellByteAddsTheButtonsThatAreEnabledAndDown) {
    Adapt(0, [](DerivedFlags& f) { f.HasHiSens = true; });
    DirectControls& controls = page.Controls();
    controls.connectionItem = 1;  // "Cell Estat4": 128
    controls.irCompDown = true;   // + 8
    controls.zstatDown = true;    // + 32
    controls.hiSensDown = true;   // + 4
    // The byte is the sum of the connection's value and the buttons that count: 128 + 8 + 32 + 4 =
    // 172.
    page.connectlistComboBoxChange();
    EXPECT_EQ(Sent().front(), "B 0 172 0 0 0");
    EXPECT_TRUE(page.Visibility().irZstatSheet);

    // AC disables IR compensation, Z-stat and HiSens and adds 16 in their place.
    instrument->ClearFrames();
    bool acShown = false;
    // The callback refers to a local variable, which is valid because the page is used only while
    // this test body runs.
    page.OnAcModeChanged = [&](bool on) { acShown = on; };
    // The three buttons are still down here, yet their 44 drops out because AC has disabled them.
    // What remains is 128 + 16 = 144, which shows that a button's state alone is not enough to
    // count.
    page.EcontrolButtonClick(true);
    EXPECT_EQ(Sent().front(), "B 0 144 0 0 0");
    EXPECT_FALSE(controls.hiSensEnabled);
    EXPECT_FALSE(page.Visibility().irZstatSheet);
    EXPECT_TRUE(acShown);

    // Under current control the potential controls give way to the current controls.
    controls.connectionItem = 7;  // "Cell Istat4"
    page.EcontrolButtonClick(false);
    page.connectlistComboBoxChange();
    EXPECT_FALSE(page.Visibility().potentialControls);
    EXPECT_TRUE(page.Visibility().currentControls);
    EXPECT_FALSE(controls.irCompEnabled);
}

TEST_F(DirectPageTest, CellByteWaitsForAnOpenPort) {
    Adapt(0, kPlainModel);
    // With the port closed the handler must hold back the connection frame as well as the
    // configuration byte, so the whole list is expected to be empty.
    despatch->Port().SetOpen(false);
    page.Controls().connectionItem = 1;
    page.connectlistComboBoxChange();
    EXPECT_THAT(Sent(), IsEmpty());
}

// Filling the controls from code can run the same handlers as a click. The ControlsUpdating flag
// keeps those marked as guarded from sending values back to the instrument; the others send
// whatever the flag says.
TEST_F(DirectPageTest, GuardedHandlersSendNothingWhileControlsUpdate) {
    Adapt(kBoosterOption, kPlainModel);
    DirectControls& controls = page.Controls();
    // Gives the handlers a valid selection to work from. Without one, a handler could stay silent
    // for lack of a choice, and its silence would prove nothing about the guard.
    controls.connectionItem = 1;
    controls.cellOn = true;
    controls.rangeItem = 1;
    controls.biStatRangeItem = 0;
    struct Case {
        const char* name;
        std::function<void()> handle;
        bool guarded;
    };
    const Case cases[] = {
        {"stability", [&] { page.ComboBox4Change(); }, true},
        {"filter", [&] { page.ComboBox5Change(); }, true},
        {"range", [&] { page.CRGroupClick(); }, true},
        {"cell", [&] { page.ConnectcheckClick(); }, true},
        {"potential", [&] { page.Button9Click(); }, true},
        {"current", [&] { page.Button10Click(); }, true},
        {"BiStat range", [&] { page.BiStatCRgroupClick(); }, true},
        {"scanning mode", [&] { page.BscanCheckBoxClick(); }, true},
        {"digital output", [&] { page.DigitalOutClick(2); }, true},
        {"Ext ACin", [&] { page.ACinputcheckboxClick(); }, true},
        {"E at WE2", [&] { page.WE2RamskCheckBoxClick(); }, true},
        {"floating", [&] { page.floatCheckBoxClick(); }, true},
        {"MUX", [&] { page.Button39Click(); }, true},
        {"Tessel32 channel", [&] { page.tessel32ButtonClick(); }, true},
        {"E ranging", [&] { page.AutoErangingcheckboxClick(); }, true},
        {"identify", [&] { page.ButtonidentifyClick(); }, false},
        {"booster reset", [&] { page.boosterresetButtonClick(); }, false},
        {"BiStat potential", [&] { page.Button12Click(); }, false},
        {"peripheral port", [&] { page.DunmereIOCheckBoxClick(); }, false},
        {"CalStick", [&] { page.Button51Click(); }, false},
    };
    // Each handler runs twice, with the flag set and then cleared. The second run must produce a
    // frame, which shows that the silence of a guarded handler in the first run came from the flag
    // and not from the test's setup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.ControlsUpdating = true;
        instrument->ClearFrames();
        c.handle();
        EXPECT_EQ(Sent().empty(), c.guarded);
        page.ControlsUpdating = false;
        instrument->ClearFrames();
        c.handle();
        EXPECT_FALSE(Sent().empty());
    }
}

// The cases share one page and run in order, so a value set in one case is still there in the
// next. Each case sets what it depends on, except that the MEA case reuses the MUX channel of the
// case before it.
TEST_F(DirectPageTest, HandlersSendTheirCommands) {
    Adapt(kBoosterOption, kPlainModel);
    DirectControls& controls = page.Controls();
    struct Case {
        const char* name;
        std::function<void()> handle;
        std::vector<std::string> frames;
    };
    const Case cases[] = {
        {"stability",
         [&] {
             controls.stability = 2;
             page.ComboBox4Change();
         },
         {"B 23 2 0 0 0"}},
        {"filter",
         [&] {
             controls.filter = 4;
             page.ComboBox5Change();
         },
         {"B 34 4 0 0 0"}},
        {"BiStat range",
         [&] {
             controls.biStatRangeItem = 5;
             page.BiStatCRgroupClick();
         },
         {"B 20 5 0 0 0"}},
        {"digital output 3",
         [&] {
             controls.digitalOut[2] = true;
             page.DigitalOutClick(3);
         },
         {"B 57 3 1 0 0"}},
        {"E at WE2",
         [&] {
             controls.eAtWe2 = true;
             page.WE2RamskCheckBoxClick();
         },
         {"C 25 3 0 0 0"}},
        {"E at WE1",
         [&] {
             controls.eAtWe2 = false;
             page.WE2RamskCheckBoxClick();
         },
         {"C 25 1 0 0 0"}},
        {"peripheral port on",
         [&] {
             controls.peripheralPort = true;
             page.DunmereIOCheckBoxClick();
         },
         {"C 205 0 0 0 0"}},
        {"MUX on the control board",
         [&] {
             controls.muxChannel = 12;
             page.Button39Click();
         },
         {"C 49 12 0 0 0"}},
        {"MUX of an MEA",
         [&] {
             // The same button sends a different command for an MEA: code 135 with lead B instead
             // of code 49 with lead C. The mark is taken back afterwards so that later cases see
             // the plain model again.
             record.SetMEA(true);
             page.Button39Click();
             record.SetMEA(false);
         },
         {"B 135 12 0 0 0"}},
        {"Tessel32 channel",
         [&] {
             controls.tessel32Channel = 96;
             page.tessel32ButtonClick();
         },
         {"B 135 96 0 0 0"}},
        {"identify", [&] { page.ButtonidentifyClick(); }, {"B 155 10 0 20 0"}},
        {"booster reset", [&] { page.boosterresetButtonClick(); }, {"B 117 0 0 0 0"}},
        {"loads: no load",
         [&] {
             controls.itestWe = 0;
             controls.itestWe2 = 0;
             page.Button49Click();
         },
         {"C 57 36 0 0 0"}},
        {"loads: 10 mOhm and 100 Ohm",
         [&] {
             controls.itestWe = 1;
             controls.itestWe2 = 1;
             page.Button49Click();
         },
         {"C 57 8 0 2 0"}},
        {"loads: 750-RE-250",
         [&] {
             controls.itestWe = 16;
             controls.itestWe2 = 8;
             page.Button49Click();
         },
         {"C 57 213 0 9 0"}},
        {"Ext ACin at 1 V",
         [&] {
             // An amplitude of 1 V is encoded as 0x8000, which is the "0 128" in the second and
             // fourth frames.
             controls.extAcIn = true;
             controls.extAcInV = 1.0;
             page.ACinputcheckboxClick();
         },
         {"C 23 3 0 0 0", "C 20 0 128 0 0", "C 45 0 0 0 0", "B 53 0 128 0 0"}},
        {"Ext ACin off",
         [&] {
             // Switching the input off restores the stored calibration word from the record
             // instead of the amplitude: 0x1234 goes out low byte first as 0x34 = 52 and 0x12 =
             // 18.
             record.Set(envoption_layout::kAcDacAc, 0x1234);
             controls.extAcIn = false;
             page.ACinputcheckboxClick();
         },
         {"C 23 2 0 0 0", "C 20 0 0 0 0", "C 45 3 0 0 0", "B 53 52 18 0 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        instrument->ClearFrames();
        c.handle();
        EXPECT_EQ(Sent(), c.frames);
    }
}

// Both handlers must convert their voltages before sending the first frame. If the error came in
// the middle, the instrument would be left with only part of a multi-frame setting.
TEST_F(DirectPageTest, UnencodableValuesRaiseBeforeAnythingIsSent) {
    Adapt(0, kPlainModel);
    DirectControls& controls = page.Controls();
    controls.extAcIn = true;
    controls.extAcInV = -0.5;
    EXPECT_THROW(page.ACinputcheckboxClick(), platform::RangeError);
    controls.analogOut1V = -1.0;
    EXPECT_THROW(page.Button19Click(), platform::RangeError);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(DirectPageTest, PotentialUpToTheModelLimitIsApplied) {
    Adapt(0, kMarkBrisane);  // 4.0001 V
    // The limit is inclusive and applies to the magnitude, so exactly -4.0001 V is still sent,
    // while 4.0002 V is refused with a message and no frame. The message gives the limit as 4 V
    // because it is cut to the millivolt.
    page.Controls().potentialV = -4.0001;
    page.Button9Click();
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0].substr(0, 5), "B 48 ");
    EXPECT_THAT(Messages(), IsEmpty());

    instrument->ClearFrames();
    page.Controls().potentialV = 4.0002;
    page.Button9Click();
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Messages(), ElementsAre("Out of bounds, the applied potential E must be within "
                                        "+/-4 V on this instrument: type a smaller potential"));
}

// The limit is told in volts to the millivolt, cut towards zero so that a value typed up to the
// text is applied; it used to read "+/-10.6667766667V".
TEST_F(DirectPageTest, PotentialLimitIsToldToTheMillivoltBelowIt) {
    constexpr std::uint16_t kE50Option = 1 << 12;
    struct Case {
        const char* name;
        std::uint16_t options;
        std::function<void(DerivedFlags&)> flags;
        const char* limit;
    };
    // The plain limit is 10.0001 x 1.066667 = 10.6667766667 V. Rounding would tell 10.667, which
    // is above the limit and would be refused when typed; cutting gives 10.666, which is accepted.
    // The module divides the Brisane limit by 50: 4.0001 / 50 = 0.080002 V. Trailing zeros are
    // dropped.
    const Case cases[] = {
        {"plain model, 10.0001 V x 1.066667", 0, kPlainModel, "10.666"},
        {"Brisane, 4.0001 V", 0, kMarkBrisane, "4"},
        {"Brisane with the 1:50 module, 0.080002 V", kE50Option, kMarkBrisane, "0.08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Adapt(c.options, c.flags);
        // 200 V lies beyond the limit of each model in the table, so the message is the only
        // outcome.
        page.Controls().potentialV = 200;
        page.Button9Click();
        EXPECT_THAT(Sent(), IsEmpty());
        EXPECT_THAT(Messages(),
                    ElementsAre(std::string("Out of bounds, the applied potential E "
                                            "must be within +/-") +
                                c.limit + " V on this instrument: type a smaller potential"));
    }
}

TEST_F(DirectPageTest, CurrentIsCheckedAgainstTheModelAndSentInItsRange) {
    Adapt(0, kMarkBrisane);
    DirectControls& controls = page.Controls();
    // The value is checked after its unit is applied: 40 with unit 1 means 40 mA, which exceeds
    // this model's limit, so neither a range nor a value goes out.
    controls.current = 40;
    controls.currentUnit = 1;  // mA
    page.Button10Click();
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Messages(), ElementsAre(" Current value too large"));

    // 30 mA lies in range 2, which a plain Brisane does not list: nothing is selected.
    controls.current = 30;
    page.Button10Click();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 3u);
    // The order is fixed: code 48 first carries the word 0x8000, then the range is switched, and
    // only then does code 48 carry the requested current, so the new value is not sent while the
    // old range is still selected.
    EXPECT_EQ(sent[0], "B 48 0 128 0 0");
    EXPECT_EQ(sent[1], "B 19 2 0 0 0");
    EXPECT_EQ(sent[2].substr(0, 5), "B 48 ");
    EXPECT_EQ(controls.rangeItem, -1);
}

// A current below the model's lowest listed range goes out in its own range, and no other
// range follows it: 1 mA on a booster (ranges down to 100 mA), 5 nA on a Dunmere without
// high sensitivity (down to 100 nA).
TEST_F(DirectPageTest, ACurrentBelowTheListedRangesIsNotMovedIntoAnother) {
    struct Case {
        std::uint16_t options;
        std::function<void(DerivedFlags&)> flags;
        long double current;
        std::int32_t unit;
        const char* range;
    };
    const Case cases[] = {
        {kBoosterOption, kPlainModel, 1, 1, "B 19 4 0 0 0"},
        {0, [](DerivedFlags& f) { f.IsDunmere = true; }, 5, 3, "B 19 9 0 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        Adapt(c.options, c.flags);
        DirectControls& controls = page.Controls();
        controls.current = c.current;
        controls.currentUnit = c.unit;
        page.Button10Click();
        const std::vector<std::string> sent = Sent();
        // Exactly three frames are expected. A fourth would be a range command sent by selecting a
        // list entry, which must not happen when the current's own range is not in the list.
        ASSERT_EQ(sent.size(), 3u) << testing::PrintToString(sent);
        EXPECT_EQ(sent[1], c.range);
        EXPECT_EQ(sent[2].substr(0, 5), "B 48 ");
        EXPECT_EQ(controls.rangeItem, -1);
    }
}

TEST_F(DirectPageTest, AppliedCurrentSelectsItsRangeWhichIsSentOnceMore) {
    Adapt(0, kPlainModel);
    DirectControls& controls = page.Controls();
    controls.current = 30;
    controls.currentUnit = 1;
    page.Button10Click();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1], "B 19 2 0 0 0");
    // The range is listed on this model, so selecting its entry sends the range command again
    // after the value. The repeat names the same range 2 and so leaves the applied current in the
    // range it was computed for.
    EXPECT_EQ(sent[3], "B 19 2 0 0 0");
    EXPECT_EQ(controls.rangeItem, 2);
}

TEST_F(DirectPageTest, IrCompensationOfExactlyTwoIsSentAndMoreIsRefused) {
    Adapt(0, kPlainModel);
    DirectControls& controls = page.Controls();
    // The compensation is judged against the selected range, so a range must be chosen first. At 1
    // A, 2 ohm is the largest value accepted and is encoded as 254 + 255 x 256 = 65534, just
    // within 16 bits.
    controls.rangeItem = 1;  // 1 A
    controls.compensationOhm = 2.0;
    page.Button14Click();
    EXPECT_THAT(Sent(), ElementsAre("B 53 0 128 0 0", "B 52 254 255 0 0"));

    instrument->ClearFrames();
    controls.compensationOhm = 2.1;
    page.Button14Click();
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_THAT(Messages(), ElementsAre("Error, too large compensation at this current range. "
                                        "Decrease compensation or lower current range "));

    messages.Clear();
    // The two bounds are checked at different moments. Too large a value is refused before
    // anything is sent, whereas a negative one is reported only after the code 53 frame has gone
    // out.
    controls.compensationOhm = -1;
    page.Button14Click();
    EXPECT_THAT(Sent(), ElementsAre("B 53 0 128 0 0"));
    EXPECT_THAT(Messages(), ElementsAre("Illegal value at this current range"));
}

TEST_F(DirectPageTest, GemmelReadsOnlyTheFirstAnalogInputPair) {
    Adapt(0, kMarkGemmel);
    page.Button18Click();
    // One pair takes a select frame with code 35, a query, and at the end a select of 0. The two
    // answers fill the first two rows, and the rest must be empty.
    EXPECT_THAT(Sent(), ElementsAre("B 35 1 0 0 0", "Q 16 0 0 0 0 0 0 0 0", "B 35 0 0 0 0"));
    const auto& rows = page.Controls().analogInputs;
    EXPECT_FALSE(rows[0].empty());
    EXPECT_FALSE(rows[1].empty());
    for (std::size_t row = 2; row < rows.size(); ++row) EXPECT_EQ(rows[row], "") << row;
}

TEST_F(DirectPageTest, AnalogInputsAreReadInPairsAfterASettlingPause) {
    Adapt(0, kPlainModel);
    const std::uint32_t start = clock.TickCount();
    page.Button18Click();
    // The pause is measured on the fixture's clock and only a lower bound is set, so a longer wait
    // still passes. The unsigned difference stays correct even if the tick count wraps.
    EXPECT_GE(clock.TickCount() - start, 100u);
    EXPECT_THAT(Sent(), ElementsAre("B 35 1 0 0 0", "Q 16 0 0 0 0 0 0 0 0", "B 35 2 0 0 0",
                                    "Q 16 0 0 0 0 0 0 0 0", "B 35 3 0 0 0", "Q 16 0 0 0 0 0 0 0 0",
                                    "B 35 4 0 0 0", "Q 16 0 0 0 0 0 0 0 0", "B 35 0 0 0 0"));
    for (const std::string& row : page.Controls().analogInputs) EXPECT_FALSE(row.empty());
}

TEST_F(DirectPageTest, PdaUnitsAreSelectedLineByLineAndUnusedColumnsCleared) {
    Adapt(0, kPlainModel);
    DirectControls& controls = page.Controls();
    // Filling the cells with a marker distinguishes the two outcomes: a unit that was read no
    // longer shows "old", and a column without a unit is blank instead of keeping stale text.
    for (auto& column : controls.pdaCells) column.fill("old");
    controls.pdaUnits = 3;
    page.readpdaButtonClick();
    std::vector<std::string> outputs;
    for (const std::string& frame : Sent())
        if (frame.rfind("B 57 ", 0) == 0) outputs.push_back(frame);
    // Unit 1 = 000, unit 2 = 001 (line 1 on), unit 3 = 010 (line 1 off, line 2 on).
    EXPECT_THAT(outputs, ElementsAre("B 57 0 0 0 0", "B 57 1 1 0 0", "B 57 1 0 0 0", "B 57 2 1 0 0",
                                     "B 57 0 0 0 0"));
    const std::vector<std::string> sent = Sent();
    // Four queries per unit for three units make 12.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "Q 16 0 0 0 0 0 0 0 0"), 12);
    for (std::size_t unit = 0; unit < 3; ++unit)
        for (const std::string& cell : controls.pdaCells[unit]) EXPECT_NE(cell, "old");
    for (std::size_t unit = 3; unit < 8; ++unit)
        for (const std::string& cell : controls.pdaCells[unit]) EXPECT_EQ(cell, "") << unit;
}

TEST_F(DirectPageTest, DigitalInputsAreRead) {
    Adapt(0, kPlainModel);
    // Only code 17 answers 1, so the two inputs get different values and a mix-up between them
    // would show.
    instrument->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t>,
                             std::span<std::uint8_t, 8> result) -> std::uint8_t {
        result[0] = code == 17 ? 1 : 0;
        return 0;
    };
    page.Button17Click();
    EXPECT_TRUE(page.Controls().digitalIn1);
    EXPECT_FALSE(page.Controls().digitalIn2);
}

TEST_F(DirectPageTest, AdaptingKeepsTheConnectionUntilTheLayoutChanges) {
    Adapt(0, kPlainModel);
    DirectControls& controls = page.Controls();
    controls.connectionItem = 4;
    page.connectlistComboBoxChange();
    controls.cellOn = true;
    page.ConnectcheckClick();
    instrument->ClearFrames();

    // Adapting again to an unchanged model must not disturb a running cell: the selection and the
    // cell check survive and nothing is sent.
    page.ApplyInstrumentCapabilities();
    EXPECT_EQ(controls.connectionItem, 4);
    EXPECT_TRUE(controls.cellOn);
    EXPECT_THAT(Sent(), IsEmpty());

    // A GemmelS at Basic level uses layout 1: the cell goes off on the old connection first.
    record.Flags().IsGemmelS = true;
    // Item numbers change meaning with the layout, so the page cannot carry item 4 over. It sends
    // connection 4 with the cell byte 0 while that number still refers to the old list, and then
    // falls back to "Off" with the cell disabled.
    page.ApplyInstrumentCapabilities();
    EXPECT_THAT(Sent(), ElementsAre("B 16 4 0 0 0"));
    EXPECT_EQ(page.ConnectionLayout(), 1);
    EXPECT_THAT(controls.connectionItems, ElementsAre("Off", "Cell Estat4", "Cell Istat4"));
    EXPECT_EQ(controls.connectionItem, 0);
    EXPECT_FALSE(controls.cellOn);
    EXPECT_FALSE(controls.cellEnabled);
}

TEST_F(DirectPageTest, MirloHidesCompensationAndShowsExternOnlyForServiceMethods) {
    Adapt(0, kMarkMirlo);
    page.Controls().connectionItem = 1;
    page.Controls().irCompDown = true;
    page.connectlistComboBoxChange();
    EXPECT_FALSE(page.Visibility().irZstatSheet);
    EXPECT_FALSE(page.Visibility().externSheet);
    EXPECT_FALSE(page.Visibility().muxControls);
    // The access level bears on visibility, and the sheet is checked after ApplyCellMode has
    // worked it out again for the new level.
    page.SetMethodAccessLevel(2);
    page.ApplyCellMode();
    EXPECT_TRUE(page.Visibility().externSheet);
}

TEST_F(DirectPageTest, IdleReadingSelectsTheReportedRangeWithoutSendingIt) {
    Adapt(kTessel32Option, kPlainModel);
    DirectSample sample;
    sample.currentRange = 4;
    sample.status = 0x24;
    page.UpdateDirectReadings(sample);
    // The list index and the range number are different things: range 4 is the first entry on this
    // model, so the item is 0 while LastCurrentRange keeps 4. A selection made from a reading must
    // not return to the instrument as a command.
    EXPECT_EQ(page.Controls().rangeItem, 0);
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_EQ(page.LastCurrentRange, 4);
    EXPECT_EQ(page.Display().rangeLabel, "1mA");
    EXPECT_TRUE(page.Display().indicators.potentialOverload);
    EXPECT_TRUE(page.Display().indicators.currentOverload);
    EXPECT_FALSE(page.Display().indicators.externalOverload);
    EXPECT_FALSE(page.Display().indicators.booster.has_value());
    // Panel 1 gets the current first, panel 0 the potential after the indicators.
    ASSERT_EQ(panels.lines.size(), 2u);
    EXPECT_EQ(panels.lines[0].substr(0, 6), "1 I = ");
    EXPECT_EQ(panels.lines[1].substr(0, 6), "0 E = ");

    // A range beyond the names leaves the label and the selection.
    sample.currentRange = 14;
    // Range 14 has no name to show, so the label and the selection stay as they were, but the
    // reported number is still remembered.
    page.UpdateDirectReadings(sample);
    EXPECT_EQ(page.Controls().rangeItem, 0);
    EXPECT_EQ(page.Display().rangeLabel, "1mA");
    EXPECT_EQ(page.LastCurrentRange, 14);
}

TEST_F(DirectPageTest, BoosterIndicatorsFollowTheStatusByte) {
    Adapt(kBoosterOption, kPlainModel);
    EXPECT_TRUE(page.MeasurementStatusEvent(0x24, 1));
    ASSERT_TRUE(page.Display().indicators.booster.has_value());
    EXPECT_TRUE(page.Display().indicators.booster->overload);
    EXPECT_FALSE(page.Display().indicators.booster->emax);
    // Every point of a run brings its status: only a change needs showing again.
    EXPECT_FALSE(page.MeasurementStatusEvent(0x24, 1));
    EXPECT_TRUE(page.MeasurementStatusEvent(0x24, 2));
    EXPECT_TRUE(page.MeasurementStatusEvent(0x00, 2));
    EXPECT_FALSE(page.Display().indicators.booster->overload);
}

TEST_F(DirectPageTest, BiStatPotentialIsTheDifferenceWhenIdleAndTheSumWhenSampled) {
    Adapt(0, kPlainModel);
    DirectControls& controls = page.Controls();
    controls.connectionItem = 10;  // "Cell BiStat4"
    page.connectlistComboBoxChange();
    ASSERT_TRUE(page.Visibility().biStatSheet);
    controls.potentialV = 0.5;
    controls.biStatPotentialV = 0.2;
    controls.biStatScanning = true;

    // With scanning on, the idle display shows 0.5 - 0.2 = 0.3 V for the BiStat, while the sampled
    // reading below shows 0.5 + 0.2 = 0.7 V.
    page.UpdateDirectReadings(DirectSample{});
    EXPECT_EQ(page.Display().readings.e, "E = 500.00 mV");
    EXPECT_EQ(page.Display().readings.biStatE, "E = 300.00 mV");

    instrument->ClearFrames();
    page.Button8Click();
    EXPECT_EQ(page.Display().readings.biStatE, "E = 700.00 mV");
    EXPECT_THAT(Sent(), ElementsAre("Q 19 0 0 0 0 0 0 0 0", "Q 64 0 0 0 0 0 0 0 0"));

    // The results come back through reference parameters, so the variables start at values that
    // would reveal one left unwritten. With scanning off, the BiStat potential is reported by
    // itself as 0.2 V, without the main potential.
    double current = -1;
    double second = -1;
    double potential = -1;
    page.ReadDirectValues(current, second, potential);
    EXPECT_DOUBLE_EQ(potential, 0.7);
    controls.biStatScanning = false;
    page.ReadDirectValues(current, second, potential);
    EXPECT_DOUBLE_EQ(potential, 0.2);
}

TEST_F(DirectPageTest, QueriesWaitForAReadyLink) {
    Adapt(0, kPlainModel);
    despatch->SetMode(LinkMode::Scan);
    // Three distinct values show that, while the link is scanning, the call returns without
    // touching its outputs.
    double current = 1;
    double second = 2;
    double potential = 3;
    page.ReadDirectValues(current, second, potential);
    page.Button8Click();
    EXPECT_EQ(current, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(potential, 3);
    EXPECT_THAT(Sent(), IsEmpty());
}

TEST_F(DirectPageTest, SampleQueryShowsTheCurrentAndTheAlarmState) {
    Adapt(0, kPlainModel);
    instrument->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t>,
                             std::span<std::uint8_t, 8> result) -> std::uint8_t {
        // The range is taken from byte 6 of the answer to code 19, and the overload bits from byte
        // 0 of the answer to code 64. Unlike an idle reading, this path writes nothing to the
        // status panels.
        if (code == 19) result[6] = 3;     // current range 10 mA
        if (code == 64) result[0] = 0x10;  // external-input overload
        return 0;
    };
    page.Button8Click();
    EXPECT_EQ(page.LastCurrentRange, 3);
    EXPECT_EQ(page.Display().rangeLabel, "10mA");
    EXPECT_TRUE(page.Display().indicators.externalOverload);
    EXPECT_THAT(panels.lines, IsEmpty());
}

TEST_F(DirectPageTest, PanelStateRoundTripKeepsNegativeDacVolts) {
    Adapt(0, [](DerivedFlags& f) { f.HasHiSens = true; });
    DirectControls& controls = page.Controls();
    controls.connectionItem = 3;
    page.connectlistComboBoxChange();
    controls.cellOn = true;
    controls.potentialV = -0.25;
    controls.current = 12.5;
    controls.currentUnit = 2;  // uA
    controls.biStatPotentialV = 0.1;
    controls.muxChannel = 17;
    controls.tessel32Channel = 40;
    controls.stability = 2;
    controls.filter = 3;
    // The analog outputs are stored as whole volts: -3.4 becomes -3 and 2.5 becomes 2, the even
    // neighbour. Restoring therefore brings back -3.0 and 2.0, not the typed values.
    controls.analogOut1V = -3.4;
    controls.analogOut2V = 2.5;  // whole volts, ties to even
    controls.digitalOut = {true, false, true};
    controls.extAcIn = true;
    controls.eAtWe2 = true;
    controls.floatingMode = true;
    controls.biStatScanning = true;
    controls.hiSensDown = true;
    const ChannelPanelState stored = page.StorePanelState();
    EXPECT_TRUE(stored.valid);
    EXPECT_EQ(stored.dac1V, -3);
    EXPECT_EQ(stored.dac2V, 2);
    EXPECT_DOUBLE_EQ(stored.currentA, 12.5e-6);

    // Another channel's page, its current shown in mA.
    DirectPage other{clock, messages};
    other.BindChannel(&channel);
    other.ApplyInstrumentCapabilities();
    // The stored current is in amperes, so the receiving page converts it to its own unit: 12.5e-6
    // A is 0.0125 mA.
    other.Controls().currentUnit = 1;
    instrument->ClearFrames();
    other.RestorePanelState(stored);
    // Restoring fills the controls without commanding the instrument, and the updating flag must
    // be cleared at the end or the guarded handlers would stay silent from then on.
    EXPECT_THAT(Sent(), IsEmpty());
    EXPECT_FALSE(other.ControlsUpdating);
    const DirectControls& restored = other.Controls();
    EXPECT_EQ(restored.connectionItem, 3);
    EXPECT_TRUE(restored.cellOn);
    EXPECT_TRUE(restored.cellEnabled);
    EXPECT_DOUBLE_EQ(restored.current, 0.0125);
    EXPECT_EQ(restored.analogOut1V, -3.0);
    EXPECT_EQ(restored.analogOut2V, 2.0);
    EXPECT_EQ(restored.rangeItems.back(), "1pA");
    ChannelPanelState again = other.StorePanelState();
    EXPECT_DOUBLE_EQ(again.currentA, stored.currentA);
    // Converting between units can change the last digits of the current, so it is compared with a
    // tolerance first and then made identical, which lets the exact comparison cover the remaining
    // fields.
    again.currentA = stored.currentA;
    EXPECT_EQ(again, stored);
}

TEST_F(DirectPageTest, InvalidPanelStateRestoresNothing) {
    Adapt(0, kPlainModel);
    page.Controls().potentialV = 0.3;
    // A default state is not marked valid, so restoring it must leave the page's values alone.
    page.RestorePanelState(ChannelPanelState{});
    EXPECT_EQ(page.Controls().potentialV, 0.3);
}

TEST(DirectPanelState, ChecksTravelAsBitMasks) {
    EXPECT_EQ(ChecksToMask({true, false, true}), 0b101u);
    // Entry i maps to bit i, and the mask has 32 bits. With entry 31 cleared the result is
    // 0x7FFFFFFF, and entries 32 and 33 have no bit to set. In the other direction, entries within
    // the mask are overwritten, including being cleared.
    std::vector<bool> many(34, true);
    many[31] = false;
    EXPECT_EQ(ChecksToMask(many), 0x7FFFFFFFu);
    std::vector<bool> checks(34, true);
    MaskToChecks(0b10, checks);
    EXPECT_FALSE(checks[0]);
    EXPECT_TRUE(checks[1]);
    EXPECT_FALSE(checks[31]);
    EXPECT_TRUE(checks[32]);  // beyond the mask: kept
}

}  // namespace
