// The rows of the multi-channel tab ("Gemmel") and of the "Trimmers" tab.

#include <array>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "service/service_control_rows.h"
#include "service/trimmer_values.h"
#include "service/typed_values.h"

namespace service_rows {

namespace {

// Fills the row list of two service tabs with descriptors that a screen can draw and run. Each row
// joins captions and a control kind to a command name, a letter, a code and a stored action, and
// the instrument is spoken to inside those actions, through t.instrument or t.direct. Typed text
// and ticks arrive in ControlInput; texts, ticks, trimmer values or a linked value go back in
// ControlOutput. Rows that belong together find each other by caption, as the channel holder and
// its read and write buttons do. The order of the push_back calls is the order of the rows in the
// list.
constexpr ServiceTab kGemmel = ServiceTab::Gemmel;
constexpr ServiceTab kTrimmers = ServiceTab::Trimmers;

// An "apply" beside a DAC edit: command code with (index, the edit's rounded value).
ServiceControlRow DacApply(std::string group, std::string caption, std::uint16_t index,
                           std::string name, int code,
                           void (Tinstrumentcontrol::*call)(std::uint16_t, std::uint16_t)) {
    // The caption does three jobs here: it titles the row, labels the edit and names the value in
    // the number conversions. It is therefore copied into the action and the edit, while the
    // group, used once, is moved. The index is fixed when the row is built; only the value comes
    // from the input.
    ServiceControlRow row =
        Row(kGemmel, std::move(group), caption, ControlKind::Button, "Tinstrumentcontrol." + name,
            'B', code, [index, call, caption](ServiceTargets& t, const ControlInput& in) {
                (t.instrument.*call)(index, RoundedWord(Number(EditText(in, 0), caption), caption));
                return ControlOutput{};
            });
    // The starting text is the middle of the 16-bit range 0 to 65535. It is written with a decimal
    // because the action reads a number and rounds it to a word.
    row.edits = {{caption, "32768.0"}};
    row.button = "apply";
    return row;
}

void AddGemmelRows(Rows& rows) {
    static constexpr const char* kLeds[] = {"Red", "Green", "Blue"};
    // The colour is captured by value because the action outlives this loop. It is also the index
    // into kLeds, so Red sends 0 and Blue sends 2; reordering the names would change which number
    // each caption sends.
    for (std::uint8_t colour = 0; colour < 3; ++colour)
        rows.push_back(Row(kGemmel, "LED", kLeds[colour], ControlKind::Check,
                           "Tinstrumentcontrol.SetLed", 'B', 150,
                           [colour](ServiceTargets& t, const ControlInput& in) {
                               t.instrument.SetLed(colour, Flag(in));
                               return ControlOutput{};
                           }));
    static constexpr const char* kTrimmers[] = {"CF offset", "Ediffamp offset", "CF gain1 offset",
                                                "CF Gain10 offset", "pDac offset"};
    // The trimmer numbers start at 1 while the array starts at 0: "CF offset" sends 1 and "pDac
    // offset" sends 5.
    for (std::uint16_t i = 0; i < 5; ++i)
        rows.push_back(DacApply("TrimDAC", kTrimmers[i], static_cast<std::uint16_t>(i + 1),
                                "SetTrimDac", 151, &Tinstrumentcontrol::SetTrimDac));
    rows.push_back(Row(kGemmel, "TrimDAC", "Save trimmer values", ControlKind::Button,
                       "Tinstrumentcontrol.RunCalibration", 'B', 1,
                       [](ServiceTargets& t, const ControlInput&) {
                           // Saving goes through RunCalibration with routine number 33, not
                           // through SetTrimDac, and takes nothing from the edits above.
                           t.instrument.RunCalibration(33, 0);
                           return ControlOutput{};
                       }));
    // The number in a caption is not the routine number. The first button uses 52; the other three
    // share 54 and differ only in the next argument, 4, 3 and 1, so that argument is what tells
    // them apart.
    rows.push_back(TrimmerRoutine(kGemmel, "TrimDAC", "1 - Calibrate", 52, 0, 0));
    rows.push_back(TrimmerRoutine(kGemmel, "TrimDAC", "2 - Calibrate", 54, 4, 0));
    rows.push_back(TrimmerRoutine(kGemmel, "TrimDAC", "3 - Calibrate", 54, 3, 0));
    rows.push_back(TrimmerRoutine(kGemmel, "TrimDAC", "4 - Calibrate", 54, 1, 0));

    ServiceControlRow pld = Row(
        kGemmel, "PLD", "Read PLD", ControlKind::Button, "TQVBdirectcontrol.ReadMemoryByte", 'Q',
        200, [](ServiceTargets& t, const ControlInput&) {
            // Only the low four bits are shown: a byte of 0x2F gives "15", and so does 0x0F.
            // "Detect devicetype" reads the same address and tests the same four bits.
            return Shown({platform::IntToStr(t.direct.ReadMemoryByte(kPldIdentityAddress) & 15)});
        });
    pld.shows = {"PLD"};
    rows.push_back(std::move(pld));

    ServiceControlRow bytes =
        Row(kGemmel, "send data to trimdac, in HEX", "Send", ControlKind::Button,
            "Tinstrumentcontrol.SendTrimDacBytes", 'B', 152,
            [](ServiceTargets& t, const ControlInput& in) {
                // All three edits are parsed before the send, so a parse that throws on the third
                // byte leaves the instrument untouched. The positions 0, 1 and 2 follow the order
                // of bytes.edits below.
                const std::uint8_t a = ParseHexByte(EditText(in, 0), "byte 1");
                const std::uint8_t b = ParseHexByte(EditText(in, 1), "byte 2");
                const std::uint8_t c = ParseHexByte(EditText(in, 2), "byte 3");
                t.instrument.SendTrimDacBytes(a, b, c);
                return ControlOutput{};
            });
    // These starting texts are hexadecimal, as the action parses them: "0C" is 12.
    bytes.edits = {{"byte 1", "0C"}, {"byte 2", "00"}, {"byte 3", "04"}};
    rows.push_back(std::move(bytes));

    rows.push_back(BoardFlag(kGemmel, "settings", "connect pDAC", "SetPdacConnect", 59,
                             &Tinstrumentcontrol::SetPdacConnect));
    rows.push_back(BoardFlag(kGemmel, "settings", "galv floating", "SetFloating", 83,
                             &Tinstrumentcontrol::SetFloating));
    rows.push_back(BoardFlag(kGemmel, "settings", "select ext 24MHz clock", "SetExternalClock", 61,
                             &Tinstrumentcontrol::SetExternalClock));

    ServiceControlRow sync = Row(
        kGemmel, "Test sync signals", "Read", ControlKind::CheckList,
        "TQVBdirectcontrol.ReadMemoryByte", 'Q', 200, [](ServiceTargets& t, const ControlInput&) {
            // One register read supplies all three ticks, so they belong to the same moment.
            const SyncSignals s = DecodeSyncSignals(t.direct.ReadMemoryByte(kSyncRegisterAddress));
            ControlOutput out;
            // The order must match sync.items below, since a tick is tied to its caption by
            // position alone.
            out.items = std::vector<bool>{s.adcStartOfConversion, s.syncInput, s.master};
            return out;
        });
    sync.items = {"ADC_SOC", "Sync_in", "Master"};
    rows.push_back(std::move(sync));
    ServiceControlRow syncApply =
        Row(kGemmel, "Apply sync signals", "Apply", ControlKind::CheckList,
            "TQVBdirectcontrol.WriteMemoryByte", 'C', 200,
            [](ServiceTargets& t, const ControlInput& in) {
                // A position beyond the end of the received ticks counts as unticked, so a short
                // or empty list is not read out of bounds.
                auto item = [&in](std::size_t i) { return i < in.items.size() && in.items[i]; };
                // The byte is built from the four ticks alone, without reading the register first.
                // Each Apply thus sends a complete new byte, not a change to one bit.
                t.direct.WriteMemoryByte(kSyncRegisterAddress,
                                         SyncControlByte(item(0), item(1), item(2), item(3)));
                return ControlOutput{};
            });
    syncApply.items = {"ADC_SOC_enable", "ADC_SOC_Source_extern", "Sync_Event_out",
                       "Atmelserialport select"};
    rows.push_back(std::move(syncApply));

    static constexpr const char* kLines[] = {"trimdac Select (d2)", "ClampD0 (d3)", "ClampD1 (d4)"};
    for (std::uint8_t i = 0; i < 3; ++i) {
        // The line number is the d-number in the caption: index 0 gives 2 for "(d2)" and index 2
        // gives 4 for "(d4)".
        const auto line = static_cast<std::uint8_t>(i + 2);
        rows.push_back(Row(kGemmel, "Low level control", kLines[i], ControlKind::Check,
                           "Tinstrumentcontrol.SetLowLevelLine", 'B', 153,
                           [line](ServiceTargets& t, const ControlInput& in) {
                               t.instrument.SetLowLevelLine(line, Flag(in));
                               return ControlOutput{};
                           }));
    }
    // This loop counts from 1, so i serves directly as both the caption number and the DAC index,
    // without the + 1 of the TrimDAC loop.
    for (std::uint16_t i = 1; i <= 4; ++i)
        rows.push_back(DacApply("Clamp DAC", "Ch" + platform::IntToStr(i), i, "SetClampDac", 154,
                                &Tinstrumentcontrol::SetClampDac));

    // Holds the number that the two buttons below share. Both name it through their linked field,
    // so renaming this caption means changing it there too. The range 0 to 255 is that of the byte
    // that "write" sends.
    ServiceControlRow channel = Holder(kGemmel, "Channel", "channel", ControlKind::UpDown);
    channel.low = 0;
    channel.high = 255;
    rows.push_back(std::move(channel));
    ServiceControlRow read =
        Row(kGemmel, "Channel", "read", ControlKind::Button, "TQVBdirectcontrol.ReadChannelNumber",
            'Q', 3, [](ServiceTargets& t, const ControlInput&) {
                std::array<std::uint16_t, 4> words{};
                t.direct.ReadChannelNumber(words);
                // Only the first of the four words is used. A value of 32767 is still accepted;
                // 32768 throws before linkedState is set, so no output is returned.
                if (words[0] > 32767)
                    throw platform::RangeError("the channel number read back, " +
                                               platform::IntToStr(words[0]) +
                                               ", is outside 0 to 32767 (write a channel number)");
                ControlOutput out;
                out.linkedState = words[0];
                return out;
            });
    read.linked = "channel";
    rows.push_back(std::move(read));
    ServiceControlRow write =
        Row(kGemmel, "Channel", "write", ControlKind::Button, "Tinstrumentcontrol.SetChannelNumber",
            'B', 5, [](ServiceTargets& t, const ControlInput& in) {
                // The holder's value arrives in in.linked and is narrowed to a byte under the name
                // "channel".
                t.instrument.SetChannelNumber(FittingByte(in.linked, "channel"));
                return ControlOutput{};
            });
    write.linked = "channel";
    rows.push_back(std::move(write));
}

ControlOutput VerifyOffsets(ServiceTargets& t) {
    std::int16_t x = 0, y = 0;
    t.direct.ReadPgaOffsets(x, y);
    // Both offsets are printed as unsigned 16-bit words, so a value of -5 appears as 65531.
    return Shown({"X = " + platform::IntToStr(static_cast<std::uint16_t>(x)) +
                  "uV ; Y = " + platform::IntToStr(static_cast<std::uint16_t>(y)) + "uV"});
}

void AddTrimmerTabRows(Rows& rows) {
    rows.push_back(TrimmerRoutine(kTrimmers, "ics50 trimmers", "Execute", 58, 0, 2000));
    rows.push_back(TrimmerRoutine(kTrimmers, "qvb4x trimmers", "Execute", 59, 0, 2000));
    rows.push_back(TrimmerRoutine(kTrimmers, "Ramsk trimmers", "Execute", 60, 0, 2000));
    rows.push_back(TrimmerRoutine(kTrimmers, "Ostrel modules", "Exe shunt", 62, 0, 1000));
    // Applies to the row pushed just before, so this line must stay directly behind its push_back.
    rows.back().notice = "First activate Ostrel module";
    rows.push_back(TrimmerRoutine(kTrimmers, "Ostrel modules", "Exe Eref_Ostrel", 63, 0, 1000));
    rows.back().notice = "First activate Ostrel module";
    rows.push_back(TrimmerRoutine(kTrimmers, "Dunmere trimmers", "Execute", 64, 0, 2000));

    ServiceControlRow verify =
        Row(kTrimmers, "pre-calibrations", "verify offsets PGA", ControlKind::Button,
            "TQVBdirectcontrol.ReadPgaOffsets", 'Q', 28,
            [](ServiceTargets& t, const ControlInput&) { return VerifyOffsets(t); });
    verify.shows = {"offsets"};
    rows.push_back(std::move(verify));
    ServiceControlRow recalibrate = Row(kTrimmers, "pre-calibrations", "recalibrate PGA offset",
                                        ControlKind::Button, "Tinstrumentcontrol.RunCalibration",
                                        'B', 1, [](ServiceTargets& t, const ControlInput&) {
                                            t.instrument.RunCalibration(1, 0);
                                            // The pause separates the calibration command from the
                                            // read-back, which reuses VerifyOffsets so that both
                                            // buttons show the same text format.
                                            t.clock.Sleep(200);
                                            return VerifyOffsets(t);
                                        });
    recalibrate.shows = {"offsets"};
    rows.push_back(std::move(recalibrate));
    rows.push_back(Row(kTrimmers, "", "Readtrimvalues", ControlKind::Button,
                       "TQVBdirectcontrol.ReadTrimDacs", 'Q', 25,
                       [](ServiceTargets& t, const ControlInput&) {
                           ControlOutput out;
                           out.trimmers = ReadTrimmerValues(t);
                           return out;
                       }));
    ServiceControlRow detect = Row(
        kTrimmers, "", "Detect devicetype", ControlKind::Button, "TQVBdirectcontrol.ReadMemoryByte",
        'Q', 200, [](ServiceTargets& t, const ControlInput&) {
            const std::uint8_t identity = t.direct.ReadMemoryByte(kPldIdentityAddress);
            const bool ics = t.direct.ReadIcs() != 0;
            std::uint8_t model = 0;
            std::uint8_t extra = 0;
            // The two further bytes are read only when ReadIcs gives zero and the low four
            // identity bits are all set, as in 0x3F. With 0x37, or with a nonzero ReadIcs, both
            // stay 0 and are passed to DeviceTypeLabel that way.
            if (!ics && (identity & 15) == 15) {
                model = t.direct.ReadMemoryByte(kPldModelAddress);
                extra = t.direct.ReadMemoryByte(kIdentityExtraAddress);
            }
            ControlOutput out = Shown({DeviceTypeLabel(ics, identity, model, extra)});
            // Detection also returns fresh trimmer values, the same reading that "Readtrimvalues"
            // gives on its own.
            out.trimmers = ReadTrimmerValues(t);
            return out;
        });
    detect.shows = {"device type"};
    rows.push_back(std::move(detect));
}

}  // namespace

void AddMultiChannelRows(Rows& rows) {
    AddGemmelRows(rows);
    AddTrimmerTabRows(rows);
}

}  // namespace service_rows
