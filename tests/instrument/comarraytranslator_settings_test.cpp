// Entries of the instrument and cell settings. The instrument is a plain Torvane with its
// default calibration: 3000 DAC counts per volt and per current full scale around 32768.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "instrument/comarraytranslator.h"
#include "platform/errors.h"
#include "tests/instrument/translator_test_support.h"

namespace {

using translator_test::Entries;
using translator_test::Entry;
using translator_test::kGalvanostatic;

// Checks how single instrument and cell settings turn into command entries. A case puts some
// parameters in use, sets their values through the fixture's helpers and compares the translated
// body with a literal list of entries, each a command number, an index and a value. Most tests
// hand tables of such cases to CheckBodies; the last two call Header, Use and Translate
// themselves, because one translates the same method twice and the other expects an exception.
// Analog values are traced to exact DAC codes, so a changed scale, sign or rounding rule shows up
// as a different number.
class TranslatorSettings : public translator_test::TranslatorTest {};

// Each value here arrives unchanged as a single entry with index 0, whether it is set as a number
// or as the index of a choice. The values differ enough that most mix-ups between two commands
// would show.
TEST_F(TranslatorSettings, PlainValuesInTableOrder) {
    // A case lists its name, the parameters in use, a callback that fills in values, and the
    // expected entries. In these tables the entries follow the order in which the parameters are
    // listed, so reordering the names means reordering the expectation as well.
    CheckBodies(
        {{"every plain value",
          {"Equilibration time", "Deposition time", "Current Range", "X gain", "Potential range",
           "Filter", "CurrentFilter", "Coupling", "Stability", "Connect to", "DummyCell",
           "Detector config", "Analog inputs", "pdacfilter", "MeasConfig", "Mconfig"},
          [&] {
              SetInt("Equilibration time", 30);
              SetInt("Deposition time", 60);
              SetChoice("Current Range", 6);
              SetInt("X gain", 16);
              SetChoice("Potential range", 4);
              SetChoice("Filter", 3);
              SetInt("CurrentFilter", 2);
              SetInt("Coupling", 9);
              SetChoice("Stability", 1);
              SetChoice("Connect to", 2);
              SetInt("DummyCell", 3);
              SetInt("Detector config", 5);
              SetChoice("Analog inputs", 7);
              SetInt("pdacfilter", 8);
              SetChoice("MeasConfig", 11);
              // Written in hexadecimal on both sides; the word is passed through whole, not split
              // into several entries.
              SetInt("Mconfig", 0x12);
          },
          {{24, 0, 30},
           {84, 0, 60},
           {4, 0, 6},
           {201, 0, 16},
           {202, 0, 4},
           {7, 0, 3},
           {212, 0, 2},
           {73, 0, 9},
           {11, 0, 1},
           {203, 0, 2},
           {219, 0, 3},
           {22, 0, 5},
           {205, 0, 7},
           {214, 0, 8},
           {224, 0, 11},
           {133, 0, 0x12}}},
         {"a dummy cell of 0 is left out", {"DummyCell"}, [&] { SetInt("DummyCell", 0); }, {}}});
}

// On and off are separate tables because the two states are not symmetric: some switches write a 0
// when off and others write nothing. A title becomes one entry per character, indexed from 1 and
// cut after ten, so an empty title yields no entry at all.
TEST_F(TranslatorSettings, SwitchesAndTitle) {
    // The inner lambda copies the pointer because it runs after this call has returned, when the
    // parameter no longer exists; capturing text by reference would dangle. The string literals
    // passed in outlive both. The text is UTF-8, and its entries count characters, not bytes: the
    // three bytes of the euro sign become the single code 0x80, and a character with no
    // Windows-1252 code becomes a question mark.
    auto title = [&](const char* text) { return [&, text] { At("Title").Working.Text = text; }; };
    CheckBodies({
        {"charge, level 2 interrupt and DC removal on",
         {"AccumulateCharge", "CI at Level[2]", "Remove DC initial", "E at WE2", "HIRES"},
         [&] {
             for (auto name :
                  {"AccumulateCharge", "CI at Level[2]", "Remove DC initial", "E at WE2", "HIRES"})
                 SetOn(name, true);
         },
         {{236, 0, 1}, {217, 0, 1}, {210, 0, 1}, {76, 0, 1}, {78, 0, 1}}},
        {"the same off; WE2 and high resolution say nothing",
         {"AccumulateCharge", "CI at Level[2]", "Remove DC initial", "E at WE2", "HIRES"},
         [&] {
             // With the same five switches off, commands 217, 76 and 78 are still expected with a
             // 0, while 236 and 210 leave no entry.
             for (auto name :
                  {"AccumulateCharge", "CI at Level[2]", "Remove DC initial", "E at WE2", "HIRES"})
                 SetOn(name, false);
         },
         {{217, 0, 0}, {76, 0, 0}, {78, 0, 0}}},
        {"title",
         {"Title"},
         title("Scan 1"),
         {{9, 1, 83}, {9, 2, 99}, {9, 3, 97}, {9, 4, 110}, {9, 5, 32}, {9, 6, 49}}},
        {"long title keeps ten characters",
         {"Title"},
         title("ABCDEFGHIJKLMN"),
         {{9, 1, 65},
          {9, 2, 66},
          {9, 3, 67},
          {9, 4, 68},
          {9, 5, 69},
          {9, 6, 70},
          {9, 7, 71},
          {9, 8, 72},
          {9, 9, 73},
          {9, 10, 74}}},
        {"title characters as Windows-1252 codes",
         {"Title"},
         title("Caf\xC3\xA9 \xC2\xB5\xE2\x82\xAC\xE2\x9C\x93"),
         {{9, 1, 67},
          {9, 2, 97},
          {9, 3, 102},
          {9, 4, 0xE9},
          {9, 5, 32},
          {9, 6, 0xB5},
          {9, 7, 0x80},
          {9, 8, '?'}}},
        {"empty title", {"Title"}, title(""), {}},
    });
}

// Index 0 usually carries the switch and higher indexes its child values. Off is expected as a
// lone 0 at index 0 for most blocks, so the children are dropped, but ITEST off yields nothing.
TEST_F(TranslatorSettings, SwitchBlocks) {
    CheckBodies({
        {"ITEST",
         {"ITEST"},
         [&] {
             SetOn("ITEST", true);
             // The load does not pass through unchanged: 3 is expected as 13, whereas the WE2_load
             // of 4 below stays 4.
             SetInt("ITEST.WE_load", 3);
             SetInt("ITEST.WE2_load", 4);
             SetInt("ITEST.InputMUX", 1);
             SetInt("ITEST.OutputMUX", 2);
         },
         {{25, 0, 1}, {25, 1, 13}, {25, 2, 4}, {25, 3, 1}, {25, 4, 2}}},
        {"ITEST off", {"ITEST"}, [&] { SetOn("ITEST", false); }, {}},
        {"AUX, RDE speed 50 % rounds half to even",
         {"AUX"},
         [&] {
             SetOn("AUX", true);
             SetInt("AUX.Purging period", 30);
             SetOn("AUX.Stirrer pretreatment", true);
             // Full scale is 65535 at 100 %, so 50 % gives 32767.5, a tie that goes to the even
             // neighbour 32768. Truncating would give 32767.
             Set("AUX.RDE speed", 50);
             SetInt("AUX.New drops at start", 2);
             SetOn("AUX.InvertDig polarity", true);
             // A child switch that is off is still written, as the 0 at index 6, as long as the
             // block itself is on.
             SetOn("AUX.Trigger each pnt", false);
         },
         {{28, 0, 1}, {28, 1, 30}, {28, 2, 1}, {28, 3, 32768}, {28, 4, 2}, {28, 5, 1}, {28, 6, 0}}},
        {"AUX off", {"AUX"}, [&] { SetOn("AUX", false); }, {{28, 0, 0}}},
        {"noise reduction",
         {"Noise Reduction"},
         [&] {
             SetOn("Noise Reduction", true);
             // Coded in hundredths: 2 becomes 200, just as the pulse period of 0.5 further down
             // becomes 50.
             Set("Noise Reduction.Acquisition period", 2);
         },
         {{75, 0, 1}, {75, 1, 200}}},
        {"second analog output",
         {"Anout2"},
         [&] {
             SetOn("Anout2", true);
             // This output has 16000 counts per volt and no midscale offset, so 1 V is 16000 and
             // the 16-bit code ends just below 4.096 V.
             Set("Anout2.Level", 1);
             Set("Anout2.Pulse period", 0.5);
         },
         {{216, 0, 1}, {216, 1, 16000}, {216, 2, 50}}},
        {"second analog output off", {"Anout2"}, [&] { SetOn("Anout2", false); }, {{216, 0, 0}}},
        {"alpha",
         {"Alpha"},
         [&] {
             SetOn("Alpha", true);
             Set("Alpha.Value", 0.4);
         },
         {{218, 0, 1}, {218, 1, 18022}}},
        {"alpha off", {"Alpha"}, [&] { SetOn("Alpha", false); }, {{218, 0, 0}}},
        {"multiplexer",
         {"MUX"},
         [&] {
             SetOn("MUX", true);
             SetInt("MUX.Channels", 8);
             SetInt("MUX.Equilibrium time", 5);
         },
         {{235, 0, 1}, {235, 1, 8}, {235, 2, 5}}},
        {"dual current range switching at 1 kHz",
         {"DualCR"},
         [&] {
             SetOn("DualCR", true);
             // One frequency takes two entries, at indexes 1 and 2.
             Set("DualCR.SwitchFreq", 1000);
         },
         {{74, 0, 1}, {74, 1, 64000}, {74, 2, 137}}},
        {"dual current range off", {"DualCR"}, [&] { SetOn("DualCR", false); }, {{74, 0, 0}}},
        {"automatic ranging with pre-ranging",
         {"AutoCR"},
         [&] {
             SetOn("AutoCR", true);
             SetChoice("AutoCR.Min range", 9);
             SetChoice("AutoCR.Max range", 2);
             // Pre-ranging on adds no entry; only the off state is written, as a 0 at index 3 in
             // the next case.
             SetOn("AutoCR.Pre ranging", true);
         },
         {{206, 0, 1}, {206, 1, 9}, {206, 2, 2}}},
        {"automatic ranging without pre-ranging",
         {"AutoCR"},
         [&] {
             SetOn("AutoCR", true);
             SetChoice("AutoCR.Min range", 8);
             SetChoice("AutoCR.Max range", 3);
             SetOn("AutoCR.Pre ranging", false);
         },
         {{206, 0, 1}, {206, 1, 8}, {206, 2, 3}, {206, 3, 0}}},
        {"automatic ranging off", {"AutoCR"}, [&] { SetOn("AutoCR", false); }, {{206, 0, 0}}},
        {"32 electrodes, 32 channels are one unit",
         {"Tessel32_allchannels"},
         [&] {
             SetOn("Tessel32_allchannels", true);
             // The value sent is the number of 32-channel units, rounded up and never below one:
             // 32 gives 1, 33 and 64 give 2, and 0 gives 1.
             SetInt("Tessel32_allchannels.Nchannels", 32);
         },
         {{225, 0, 1}}},
        {"32 electrodes, 33 channels are two units",
         {"Tessel32_allchannels"},
         [&] {
             SetOn("Tessel32_allchannels", true);
             SetInt("Tessel32_allchannels.Nchannels", 33);
         },
         {{225, 0, 2}}},
        {"32 electrodes, 64 channels are two units",
         {"Tessel32_allchannels"},
         [&] {
             SetOn("Tessel32_allchannels", true);
             SetInt("Tessel32_allchannels.Nchannels", 64);
         },
         {{225, 0, 2}}},
        {"32 electrodes, 0 channels still one unit",
         {"Tessel32_allchannels"},
         [&] {
             SetOn("Tessel32_allchannels", true);
             SetInt("Tessel32_allchannels.Nchannels", 0);
         },
         {{225, 0, 1}}},
        {"32-electrode offsets",
         {"Tessel32_offsets"},
         [&] {
             // The row count is set before the rows are filled, and is itself sent as command 40.
             // Each row then becomes an entry of command 41 with its row number as index.
             SetRows("Tessel32_offsets", 2);
             Set("Tessel32_offsets.E[1]", 0);
             // Offsets run against the sign of the voltage at 16000 counts per volt: 32768 - 0.25
             // * 16000 = 28768.
             Set("Tessel32_offsets.E[2]", 0.25);
         },
         {{40, 0, 2}, {41, 1, 32768}, {41, 2, 28768}}},
    });
}

// These codes depend on more than their own field: on the selected current range, on the control
// mode, or on whether the result still fits in 16 bits.
TEST_F(TranslatorSettings, SecondElectrodeFeedbackAndCellAfterwards) {
    CheckBodies({
        {"BiStat at 0 V: the switch travels in the configuration word",
         {"BiStat"},
         [&] {
             // No entry with index 0 is expected while the switch is on; only the off case writes
             // one, a 0.
             SetOn("BiStat", true);
             Set("BiStat.E offset", 0);
             SetChoice("BiStat.Current Range", 3);
             SetChoice("BiStat.CR min", 5);
             SetChoice("BiStat.CR max", 1);
         },
         {{207, 1, 32768}, {207, 2, 3}, {207, 3, 5}, {207, 4, 1}}},
        {"BiStat at +0.25 V",
         {"BiStat"},
         [&] {
             SetOn("BiStat", true);
             // Same inverted scale as the 32-electrode offsets, 16000 counts per volt: 32768 -
             // 4000 = 28768.
             Set("BiStat.E offset", 0.25);
             SetChoice("BiStat.Current Range", 3);
             SetChoice("BiStat.CR min", 5);
             SetChoice("BiStat.CR max", 1);
         },
         {{207, 1, 28768}, {207, 2, 3}, {207, 3, 5}, {207, 4, 1}}},
        {"BiStat off", {"BiStat"}, [&] { SetOn("BiStat", false); }, {{207, 0, 0}}},
        {"IR compensation of 100 Ohm on the 1 mA range",
         {"Current Range", "IR feedback"},
         [&] {
             // The range is in use because the compensation is coded relative to it. On 1 mA, 2000
             // Ohm would be 65536 counts, so 100 Ohm is 3276.8, rounded to 3277.
             SetChoice("Current Range", 4);
             SetOn("IR feedback", true);
             Set("IR feedback.Compensation", 100);
         },
         {{4, 0, 4}, {209, 1, 3277}}},
        {"IR compensation that reaches the code's end is left out",
         {"Current Range", "IR feedback"},
         [&] {
             SetChoice("Current Range", 4);
             SetOn("IR feedback", true);
             // Exactly 65536, one past the largest 16-bit code. The feedback entry is dropped
             // without an exception, and the current range is still sent.
             Set("IR feedback.Compensation", 2000);
         },
         {{4, 0, 4}}},
        {"IR compensation that rounds up to the code's end is left out",
         {"Current Range", "IR feedback"},
         [&] {
             SetChoice("Current Range", 4);
             SetOn("IR feedback", true);
             // About 65535.67 before rounding, which is below the end, but 65536 after it. The
             // case fails if the limit is tested on the unrounded value.
             Set("IR feedback.Compensation", 1999.99);
         },
         {{4, 0, 4}}},
        {"cell after a potentiostatic measurement",
         {"Cell after meas"},
         [&] {
             SetOn("Cell after meas", true);
             // 32768 + 0.5 * 3000 = 34268; unlike the offsets above, a positive potential raises
             // the code.
             Set("Cell after meas.E standby", 0.5);
         },
         {{211, 0, 1}, {211, 1, 34268}}},
        {"cell after a galvanostatic measurement",
         {"Current Range", "Curr after meas"},
         [&] {
             SetChoice("Current Range", 4);
             SetOn("Curr after meas", true);
             // Command 211 again, but the code is now a fraction of the current range: 0.1 mA on 1
             // mA is a tenth of 3000 counts, so 32768 + 300 = 33068.
             Set("Curr after meas.I standby", 1e-4);
         },
         {{4, 0, 4}, {211, 0, 1}, {211, 1, 33068}},
         kGalvanostatic},
        {"cell off afterwards",
         {"Cell after meas"},
         [&] { SetOn("Cell after meas", false); },
         {{211, 0, 0}}},
        {"stripping current on the 10 uA range",
         {"Current stripping", "Current Range"},
         [&] {
             // The expected body has the range entry after the stripping entries, yet the
             // stripping code already depends on it: 1 uA on 10 uA is 300 counts above 32768. The
             // scale must therefore come from the method's value, not from an entry written
             // earlier.
             SetChoice("Current Range", 6);
             SetOn("Current stripping", true);
             Set("Current stripping.Stripping current", 1e-6);
         },
         {{83, 0, 1}, {83, 1, 33068}, {4, 0, 6}}},
    });
}

// Only the external limit is set by hand; the other expected limits are defaults of the parameter
// set. They are coded through conf_, so this test pins which limit goes to which index and not the
// coding formulas.
TEST_F(TranslatorSettings, SafetyLimitsWithoutTheirShutoffSwitches) {
    Header(0, 0, 0);
    Use({"Safety"});
    SetOn("Safety", true);
    // At 16000 counts per volt this is the 64000 expected at index 8. The set's default of 5 V
    // would need 80000 and stop the translation, so it has to be replaced here.
    Set("Safety.Extern 1 max", 4);  // its code holds at most 4.096 V
    Translate();
    // The limits as the device configuration codes them; the six shutoff switches of the set
    // have no command.
    EXPECT_EQ(Body(), (Entries{{204, 0, 1},
                               {204, 1, conf_.CEOverloadToCode(1.5L)},
                               {204, 3, conf_.MaxPotentialToCode(8)},
                               {204, 4, conf_.MinPotentialToCode(-8)},
                               {204, 6, conf_.MaxCEcurrentToCode(3.5L)},
                               {204, 8, 64000},
                               {204, 10, conf_.CEOverloadToCode(5)},
                               {204, 12, conf_.TemperatureLimitToCode(85)}}));
    // The same method is translated again, which also shows that nothing from the first run stays
    // in the body: all the limits vanish and only the 0 remains.
    SetOn("Safety", false);
    Translate();
    EXPECT_EQ(Body(), (Entries{{204, 0, 0}}));
}

// Out-of-range values here raise RangeError, in contrast to the IR compensation, which is silently
// left out. Codes can leave the 16-bit range at either end: a BiStat offset of -2.5 V gives 32768
// + 40000 = 72768, while an electrode offset of 2.1 V gives 32768 - 33600 = -832.
TEST_F(TranslatorSettings, ValuesBeyondTheirCodesStopTheTranslation) {
    struct Case {
        // The parent switch, put in use and turned on; it is also the name the error message must
        // quote, rather than that of the child.
        const char* parameter;
        const char* child;
        double value;
    };
    const Case cases[] = {
        {"BiStat", "BiStat.E offset", -2.5},
        {"Alpha", "Alpha.Value", 0.1},
        {"AUX", "AUX.RDE speed", 101},
        {"Anout2", "Anout2.Level", 4.1},
        {"Tessel32_offsets", "Tessel32_offsets.E[1]", 2.1},
        // The set's default of 5 V is beyond what the external input's limit code holds.
        {"Safety", "Safety.Extern 1 max", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        // A fresh method for each case, so that an out-of-range value left by the previous one
        // cannot cause the exception. The header and the parameters in use have to be set again
        // after this.
        method_ = std::make_unique<Tmainmethodparameters>();
        Header(0, 0, 0);
        Use({c.parameter});
        SetOn(c.parameter, true);
        // The offsets are the one case with a table, which needs a row before E[1] can be set.
        if (std::string(c.parameter) == "Tessel32_offsets") SetRows(c.parameter, 1);
        Set(c.child, c.value);
        // The setters accept the value; the refusal is expected from the translation. The quotes
        // in the pattern keep a longer parameter name from matching by accident.
        EXPECT_THAT([&] { Translate(); },
                    testing::ThrowsMessage<platform::RangeError>(
                        testing::HasSubstr("\"" + std::string(c.parameter) + "\"")));
    }
}

}  // namespace
