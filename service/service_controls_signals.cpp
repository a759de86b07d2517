// The rows of the "signals" tab.

#include <array>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "service/service_control_rows.h"
#include "service/typed_values.h"

namespace service_rows {

namespace {

// Builds the rows of one service tab: DACs, DDS, digital lines, display, sound and trimmers. Each
// row carries an action that turns typed text or ticks into calls on t.direct or t.instrument. The
// small helpers at the top make the repeated shapes, a single word with a Set button and a grid of
// eight codes. Where an action sends several values from one input, it checks them all before the
// first send. Index holders and their Apply buttons are separate rows joined by caption, and the
// holder's limits are what bound the index that Apply sends.
constexpr ServiceTab kSignals = ServiceTab::Signals;

// The high-resolution DAC takes its value offset by half its range; as the instrument's own
// initialisation sends it.
constexpr std::int64_t kHiresOffset = 1048576;
// Sent as it stands by the "initialize" button, without kHiresOffset added, unlike a typed value.
constexpr std::uint32_t kHiresInitialise = 0x200012;

// Makes a row with one edit and a "Set" button that sends the parsed word through the given member
// function. The edit's caption is also the name handed to ParseWord, so it is copied into the
// action while the other strings are moved.
ServiceControlRow WordSetter(std::string group, std::string edit, std::string start,
                             std::string name, int code,
                             bool (TQVBdirectcontrol::*call)(std::uint16_t)) {
    ServiceControlRow row =
        Row(kSignals, std::move(group), "Set", ControlKind::Button, "TQVBdirectcontrol." + name,
            'C', code, [call, edit](ServiceTargets& t, const ControlInput& in) {
                (t.direct.*call)(ParseWord(EditText(in, 0), edit));
                return ControlOutput{};
            });
    row.edits = {{edit, std::move(start)}};
    return row;
}

// The grid's codes, all checked before the first row is sent.
std::array<std::uint16_t, 8> GridCodes(const ControlInput& in,
                                       const std::vector<EditField>& rowsOfGrid) {
    // The captions are indexed without a bounds check, so rowsOfGrid needs at least eight entries.
    // Each caption goes to ParseWord as the name of the value being read.
    std::array<std::uint16_t, 8> codes{};
    for (std::size_t i = 0; i < codes.size(); ++i)
        codes[i] = ParseWord(EditText(in, i), rowsOfGrid[i].caption);
    return codes;
}

// Gives every caption an edit starting at "0". Position matters: the grid actions turn it into the
// DAC index.
std::vector<EditField> GridRows(std::initializer_list<const char*> captions) {
    std::vector<EditField> rows;
    for (const char* caption : captions) rows.push_back({caption, "0"});
    return rows;
}

void AddDacRows(Rows& rows) {
    rows.push_back(WordSetter("pDAC", "pDAC", "00000", "SetPdac", 17, &TQVBdirectcontrol::SetPdac));
    // Marks the pDAC row just pushed, so it must stay directly behind that push_back.
    rows.back().cell = true;
    rows.push_back(Row(kSignals, "pDAC", "pDAC LPF", ControlKind::Check,
                       "TQVBdirectcontrol.SetPdacFilterOff", 'C', 19,
                       [](ServiceTargets& t, const ControlInput& in) {
                           // The command switches the filter off, while the tick means the filter
                           // is on, so the value is inverted: ticked sends 0 and unticked sends 1.
                           t.direct.SetPdacFilterOff(Flag(in) ? 0 : 1);
                           return ControlOutput{};
                       }));
    rows.push_back(DirectButton(kSignals, "pDAC", "Reset address", "ResetPdacAddress", 18,
                                &TQVBdirectcontrol::ResetPdacAddress));
    rows.push_back(DirectChoice(kSignals, "", "AC mux", {"Ifb_neg", "Ifb", "DDS", "Ext-AC"},
                                "SetAcMux", 23, &TQVBdirectcontrol::SetAcMux));
    rows.push_back(Row(kSignals, "DDS", "DDS on", ControlKind::Check, "TQVBdirectcontrol.SetDdsOff",
                       'C', 22, [](ServiceTargets& t, const ControlInput& in) {
                           // Inverted for the same reason as the filter: the command is SetDdsOff,
                           // so a ticked "DDS on" sends 0.
                           t.direct.SetDdsOff(Flag(in) ? 0 : 1);
                           return ControlOutput{};
                       }));
    ServiceControlRow dds =
        Row(kSignals, "DDS", "Set freq", ControlKind::Button, "TQVBdirectcontrol.SetDdsFrequency",
            'C', 21, [](ServiceTargets& t, const ControlInput& in) {
                const std::uint32_t word =
                    DdsTuningWord(Number(EditText(in, 0), "frequency"), 1, "frequency");
                // The 32-bit tuning word travels as two 16-bit halves, low half first. A word of
                // 0x00012345 is sent as 0x2345 and then 0x0001; swapping them would give a
                // different frequency.
                t.direct.SetDdsFrequency(static_cast<std::uint16_t>(word & 0xFFFF),
                                         static_cast<std::uint16_t>(word >> 16));
                return ControlOutput{};
            });
    dds.edits = {{"frequency", "1000"}};
    rows.push_back(std::move(dds));
    rows.push_back(WordSetter("mDAC", "mDAC", "0", "SetMdac", 20, &TQVBdirectcontrol::SetMdac));

    ServiceControlRow digIn = Row(kSignals, "digital inputs", "Read", ControlKind::CheckList,
                                  "TQVBdirectcontrol.ReadDigitalIn1", 'Q', 17,
                                  [](ServiceTargets& t, const ControlInput&) {
                                      ControlOutput out;
                                      const bool in1 = t.direct.ReadDigitalIn1() != 0;
                                      // The two inputs are read one after the other with a pause
                                      // between them, so the ticks are not one simultaneous
                                      // snapshot.
                                      t.clock.Sleep(10);
                                      const bool in2 = t.direct.ReadDigitalIn2() != 0;
                                      out.items = std::vector<bool>{in1, in2};
                                      return out;
                                  });
    digIn.items = {"dig in 1", "dig in 2"};
    rows.push_back(std::move(digIn));
    ServiceControlRow digOut = Row(
        kSignals, "digital outputs", "Set", ControlKind::CheckList,
        "TQVBdirectcontrol.SetDigitalOut1", 'C', 37, [](ServiceTargets& t, const ControlInput& in) {
            // A missing position counts as unticked, which keeps a short list from being read out
            // of bounds.
            auto item = [&in](std::size_t i) { return i < in.items.size() && in.items[i]; };
            // All three outputs are sent on each Set, so an unticked box actively sends false
            // instead of leaving that output as it was.
            t.direct.SetDigitalOut1(item(0));
            t.direct.SetDigitalOut2(item(1));
            t.direct.SetDigitalOut3(item(2));
            return ControlOutput{};
        });
    digOut.items = {"dig out 1", "dig out 2", "dig out 3"};
    rows.push_back(std::move(digOut));

    // Keeps the index for the Apply button below, which finds it by the caption "index". It runs
    // from 0 to 4 and starts at 1.
    ServiceControlRow quadIndex = Holder(kSignals, "iStat", "index", ControlKind::UpDown);
    quadIndex.low = 0;
    quadIndex.high = 4;
    quadIndex.start = 1;
    rows.push_back(std::move(quadIndex));
    ServiceControlRow quad =
        Row(kSignals, "iStat", "Apply", ControlKind::Button, "Tinstrumentcontrol.SetQuadDac", 'B',
            156, [](ServiceTargets& t, const ControlInput& in) {
                const std::uint16_t code = ParseWord(EditText(in, 0), "Quaddac");
                // The cast does not check the index; it relies on the holder's limits of 0 to 4.
                // Widening those limits widens what is sent here.
                t.instrument.SetQuadDac(static_cast<std::uint16_t>(in.linked), code);
                return ControlOutput{};
            });
    quad.edits = {{"Quaddac", "0"}};
    quad.linked = "index";
    rows.push_back(std::move(quad));

    ServiceControlRow hires =
        Row(kSignals, "pDAC hires", "Set", ControlKind::Button, "TQVBdirectcontrol.SetPdacHires",
            'C', 90, [](ServiceTargets& t, const ControlInput& in) {
                const std::int64_t typed = platform::StrToInt(EditText(in, 0));
                // The limits are those of the 32-bit word after the offset is added. Typing
                // -1048576 sends 0, typing 0 sends 1048576, and 4293918719 sends 4294967295, the
                // largest word. Testing in 64 bits before the cast keeps a value outside them from
                // wrapping round.
                if (typed < -kHiresOffset || typed > 0xFFFFFFFFLL - kHiresOffset)
                    throw platform::RangeError(
                        "\"pDAC hires\" " + EditText(in, 0) +
                        " is outside -1048576 to 4293918719 (type a value that fits)");
                t.direct.SetPdacHires(static_cast<std::uint32_t>(typed + kHiresOffset));
                return ControlOutput{};
            });
    hires.edits = {{"pDAC hires", "000000"}};
    rows.push_back(std::move(hires));
    rows.push_back(Row(kSignals, "pDAC hires", "initialize", ControlKind::Button,
                       "TQVBdirectcontrol.SetPdacHires", 'C', 90,
                       [](ServiceTargets& t, const ControlInput&) {
                           t.direct.SetPdacHires(kHiresInitialise);
                           return ControlOutput{};
                       }));

    // The action is left null at first because it needs a copy of the edits, which are filled in
    // on the next lines.
    ServiceControlRow sdac1 = Row(kSignals, "sDAC 1", "Set", ControlKind::Button,
                                  "TQVBdirectcontrol.SetSdac", 'C', 16, nullptr);
    sdac1.edits = GridRows({"ac dac", "offset chan.X", "offset chan.Y", "Ext DAC 1", "Ext DAC 2",
                            "LCD contrast", "Audio", "ac DAC-fine"});
    // The grid is copied into the action, so its captions survive the move of the row into the
    // list. The edits must be set before this line; otherwise the copy would be empty and
    // GridCodes would index past its end.
    sdac1.act = [grid = sdac1.edits](ServiceTargets& t, const ControlInput& in) {
        const std::array<std::uint16_t, 8> codes = GridCodes(in, grid);
        // DAC indices start at 1: codes[0], "ac dac", goes to index 1 and codes[7], "ac DAC-fine",
        // to index 8. The eight are sent in that order.
        for (std::uint16_t i = 0; i < 8; ++i)
            t.direct.SetSdac(static_cast<std::uint16_t>(i + 1), codes[i]);
        return ControlOutput{};
    };
    rows.push_back(std::move(sdac1));
    ServiceControlRow sdac2 = Row(kSignals, "sDAC 2", "Set", ControlKind::Button,
                                  "TQVBdirectcontrol.SetSdac2", 'C', 78, nullptr);
    sdac2.edits = GridRows({"limit E min", "limit E max", "limit Iwe", "limit Ice", "limit EXT1",
                            "limit Ece", "limit temp", "WE2"});
    // Built in the same order as sDAC 1, edits first and action second, but sent through SetSdac2.
    // "limit E min" goes to index 1 and "WE2" to index 8.
    sdac2.act = [grid = sdac2.edits](ServiceTargets& t, const ControlInput& in) {
        const std::array<std::uint16_t, 8> codes = GridCodes(in, grid);
        for (std::uint8_t i = 0; i < 8; ++i)
            t.direct.SetSdac2(static_cast<std::uint8_t>(i + 1), codes[i]);
        return ControlOutput{};
    };
    rows.push_back(std::move(sdac2));

    // Selects one DAC by the same 1 to 8 numbering that the sDAC 1 grid uses, so index 3 here
    // addresses what the grid calls "offset chan.Y".
    ServiceControlRow sdacIndex =
        Holder(kSignals, "Manipulate sDAC", "DAC index", ControlKind::UpDown);
    sdacIndex.low = 1;
    sdacIndex.high = 8;
    sdacIndex.start = 1;
    rows.push_back(std::move(sdacIndex));
    ServiceControlRow sdac =
        Row(kSignals, "Manipulate sDAC", "Apply", ControlKind::Button, "TQVBdirectcontrol.SetSdac",
            'C', 16, [](ServiceTargets& t, const ControlInput& in) {
                const std::uint16_t code = ParseWord(EditText(in, 0), "code");
                // Sends a single code and leaves the other seven alone, whereas Set on the sDAC 1
                // grid sends all eight. The cast again depends on the holder's limits.
                t.direct.SetSdac(static_cast<std::uint16_t>(in.linked), code);
                return ControlOutput{};
            });
    sdac.edits = {{"code", "0"}};
    sdac.linked = "DAC index";
    rows.push_back(std::move(sdac));
}

void AddPeripheryRows(Rows& rows) {
    rows.push_back(DirectFlag(kSignals, "LCD", "BL on", "SetLcdBacklight", 40,
                              &TQVBdirectcontrol::SetLcdBacklight));
    rows.push_back(
        DirectFlag(kSignals, "LCD", "LCD on", "SetLcdOn", 170, &TQVBdirectcontrol::SetLcdOn));
    ServiceControlRow text = Row(kSignals, "LCD", "set + write text", ControlKind::Button,
                                 "TQVBdirectcontrol.LcdWriteChar", 'C', 177,
                                 [](ServiceTargets& t, const ControlInput& in) {
                                     const std::string& chars = EditText(in, 0);
                                     // The whole text is checked before anything is written, so a
                                     // refused text does not leave half a line on the display.
                                     // Reading the bytes as unsigned char matters: where char is
                                     // signed, a byte such as 0xC3 would be negative and pass the
                                     // test.
                                     for (unsigned char c : chars)
                                         if (c >= 0x80)
                                             throw platform::RangeError(
                                                 "\"text\" holds a character the display cannot "
                                                 "show (type ASCII characters only)");
                                     // One command goes out for each character, in typed order. An
                                     // empty text sends nothing, and the display is not cleared
                                     // first; that is the "clear" button's task.
                                     for (unsigned char c : chars) t.direct.LcdWriteChar(c);
                                     return ControlOutput{};
                                 });
    text.edits = {{"text", "", true}};
    rows.push_back(std::move(text));
    rows.push_back(
        DirectButton(kSignals, "LCD", "clear", "ClearLcd", 172, &TQVBdirectcontrol::ClearLcd));
    rows.push_back(
        DirectButton(kSignals, "LCD", "test", "LcdTest", 186, &TQVBdirectcontrol::LcdTest));
    rows.push_back(DirectButton(kSignals, "LCD", "animate", "LcdAnimate", 187,
                                &TQVBdirectcontrol::LcdAnimate));
    rows.push_back(
        DirectFlag(kSignals, "Audio", "audio on", "SetAudio", 41, &TQVBdirectcontrol::SetAudio));
    ServiceControlRow tone = Row(
        kSignals, "Audio", "apply for 2 sec", ControlKind::Button, "TQVBdirectcontrol.PlayTone",
        'C', 44, [](ServiceTargets& t, const ControlInput& in) {
            // The duration code 10 gives the two seconds of the caption.
            constexpr std::uint8_t kTwoSeconds = 10;
            const std::uint16_t hz = RoundedWord(Number(EditText(in, 0), "frequency"), "frequency");
            // The volume is typed as a percentage and scaled to a byte: 100 gives 255, and the
            // starting 50 gives 127.5, which is then rounded. Anything clearly above 100 lands
            // beyond what a byte can hold.
            const std::uint8_t volume =
                RoundedByte(Number(EditText(in, 1), "volume") * 255 / 100, "volume");
            t.direct.PlayTone(hz, volume, kTwoSeconds);
            return ControlOutput{};
        });
    tone.edits = {{"frequency", "150"}, {"volume", "50"}};
    rows.push_back(std::move(tone));
    rows.push_back(DirectChoice(kSignals, "", "Nadeler",
                                {"1:1     [Amp=1V]", "1:32   [Amp=31mV]", "1:500 [Amp=2mV]", "gnd"},
                                "SetAcDivider", 45, &TQVBdirectcontrol::SetAcDivider));
}

void AddTrimRows(Rows& rows) {
    const char* group = "qvb 40 TrimDAC";
    static constexpr const char* kTrimmers[] = {"BiStat  offset", "Ediffamp offset",
                                                "CFshunt offset", "CF 1x10x offset",
                                                "pDac offset",    "pDac gain"};
    // The array starts at 0 and the trimmer numbers at 1, so "BiStat  offset" sends 1 and "pDac
    // gain" sends 6. The action holds its own copies of i and the caption, since it runs long
    // after the loop has ended.
    for (std::uint16_t i = 0; i < 6; ++i) {
        const std::string caption = kTrimmers[i];
        ServiceControlRow row =
            Row(kSignals, group, caption, ControlKind::Button, "Tinstrumentcontrol.SetTrimDac", 'B',
                151, [i, caption](ServiceTargets& t, const ControlInput& in) {
                    t.instrument.SetTrimDac(static_cast<std::uint16_t>(i + 1),
                                            RoundedWord(Number(EditText(in, 0), caption), caption));
                    return ControlOutput{};
                });
        // Starts at the middle of the 16-bit range. The text is a suggestion, not the trimmer's
        // present value, which is not read here.
        row.edits = {{caption, "32768.0"}};
        row.button = "Apply";
        rows.push_back(std::move(row));
    }
    rows.push_back(Row(kSignals, group, "Save trimmer values", ControlKind::Button,
                       "Tinstrumentcontrol.RunCalibration", 'B', 1,
                       [](ServiceTargets& t, const ControlInput&) {
                           // The same routine call as the save button on the multi-channel tab,
                           // and it ignores the six edits above.
                           t.instrument.RunCalibration(33, 0);
                           return ControlOutput{};
                       }));
    // The caption numbers give the button order, not the routine: 1 to 4 run 52, 51, 53 and 55.
    // Sorting these rows by routine number would break the numbering that the user sees.
    rows.push_back(TrimmerRoutine(kSignals, group, "1 -Calibrate", 52, 0, 0));
    rows.push_back(TrimmerRoutine(kSignals, group, "2 - Calibrate", 51, 0, 0));
    rows.push_back(TrimmerRoutine(kSignals, group, "3 - Calibrate", 53, 0, 0));
    rows.push_back(TrimmerRoutine(kSignals, group, "4 - Calibrate", 55, 0, 0));
    rows.push_back(TrimmerRoutine(kSignals, group, "Button134", 61, 0, 0));

    ServiceControlRow hires =
        Row(kSignals, "hires DDS", "set Freq", ControlKind::Button,
            "Tinstrumentcontrol.SetHiresDdsFrequency", 'B', 147,
            [](ServiceTargets& t, const ControlInput& in) {
                // Works like the DDS row, low half sent first, but passes 0.5 to DdsTuningWord
                // where that row passes 1, and goes through t.instrument. The two factors belong
                // to their own commands and must not be exchanged.
                const std::uint32_t word =
                    DdsTuningWord(Number(EditText(in, 0), "frequency"), 0.5L, "frequency");
                t.instrument.SetHiresDdsFrequency(static_cast<std::uint16_t>(word & 0xFFFF),
                                                  static_cast<std::uint16_t>(word >> 16));
                return ControlOutput{};
            });
    hires.edits = {{"frequency", "1000.0"}};
    rows.push_back(std::move(hires));
    // A separate button: "set Freq" does not call InitHiresDds itself.
    rows.push_back(BoardButton(kSignals, "hires DDS", "initialize", "InitHiresDds", 146,
                               &Tinstrumentcontrol::InitHiresDds));
}

}  // namespace

// The order of these calls sets the order of the rows: DACs first, then the periphery, then the
// trimmers.
void AddSignalsRows(Rows& rows) {
    AddDacRows(rows);
    AddPeripheryRows(rows);
    AddTrimRows(rows);
}

}  // namespace service_rows
