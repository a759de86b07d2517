// The rows of the "PGA", "IBS" and "alarms" tabs.

#include <array>

#include "platform/clock.h"
#include "platform/number_text.h"
#include "service/service_control_rows.h"
#include "service/typed_values.h"

namespace service_rows {

namespace {

// Fills the table with the controls of three tabs, from the input stage over the cell and booster
// settings to the alarms. Plain settings are made by helpers that take a member function of
// t.direct or t.instrument; rows that convert, combine or display values bring their own handler.
// Handlers run later with the control's current input, and where one command needs two controls,
// linked brings in the state of the second by its caption. Alarm lists and bytes are turned into
// each other by Mask and Bits, which use the same bit order.
constexpr ServiceTab kPga = ServiceTab::Pga;
constexpr ServiceTab kIbs = ServiceTab::Ibs;
constexpr ServiceTab kAlarms = ServiceTab::Alarms;

// Maps the 16-bit range onto 5 volts: 32768 gives 2.5 and the highest reading, 65535, stays just
// below 5. The cast comes first, because an integer division would cut 2.5 down to 2.
std::string Volts(std::uint16_t raw) {
    return platform::FloatToStr(static_cast<long double>(raw) * 5 / 65536) + "V";
}

void AddPgaRows(Rows& rows) {
    // The captions are for the reader; the call is told the choices apart by their place in the
    // list, counted from zero. The order has to stay as it is, here and in the other lists of this
    // file.
    rows.push_back(DirectChoice(kPga, "", "input mux X", {"ac", "IBS", "Ext", "pDAC"},
                                "SetInputMuxX", 24, &TQVBdirectcontrol::SetInputMuxX));
    rows.push_back(DirectChoice(kPga, "", "inputmux Y", {"ac", "ibs", "Ext", "BiStat"},
                                "SetInputMuxY", 25, &TQVBdirectcontrol::SetInputMuxY));
    // Shared by both channels, so that the same position means the same coupling for X and Y.
    const std::vector<std::string> coupling = {"5Hz", "100Hz", "dc", "crossed"};
    rows.push_back(DirectChoice(kPga, "", "cpl mux X", coupling, "SetCouplingMuxX", 26,
                                &TQVBdirectcontrol::SetCouplingMuxX));
    rows.push_back(DirectChoice(kPga, "", "cpl mux Y", coupling, "SetCouplingMuxY", 27,
                                &TQVBdirectcontrol::SetCouplingMuxY));
    // One list for both filters, running from the widest band to the narrowest.
    const std::vector<std::string> lowPass = {"1MHz", "100kHz", "10kHz", "1kHz", "10Hz"};
    rows.push_back(DirectChoice(kPga, "", "LPF X", lowPass, "SetLowPassX", 31,
                                &TQVBdirectcontrol::SetLowPassX));
    rows.push_back(DirectChoice(kPga, "", "LPF Y", lowPass, "SetLowPassY", 32,
                                &TQVBdirectcontrol::SetLowPassY));
    rows.push_back(DirectFlag(kPga, "gain", "close lpf.X", "SetLowPassCloseX", 33,
                              &TQVBdirectcontrol::SetLowPassCloseX));
    rows.push_back(DirectFlag(kPga, "gain", "close lpf.Y", "SetLowPassCloseY", 34,
                              &TQVBdirectcontrol::SetLowPassCloseY));
    // Both tuples have to deduce to one type for the braced list to compile, so SetGainX and
    // SetGainY need the same signature. The same holds for the other tuple loops below.
    for (const auto& [caption, call, code] :
         {std::tuple{"Gain factor X", &Tinstrumentcontrol::SetGainX, 32},
          std::tuple{"Gain factor Y", &Tinstrumentcontrol::SetGainY, 33}}) {
        // The channel letter is the character at position 12 of "Gain factor X". A longer or
        // shorter caption would make this test pick the wrong method name, while the call itself
        // would still be right.
        ServiceControlRow row =
            BoardChoice(kPga, "gain", caption, {},
                        std::string(caption[12] == 'X' ? "SetGainX" : "SetGainY"), code, call);
        // Turns the choice, which was made with an empty list, into a number field. Its value from
        // 0 to 15 takes the place of the list position.
        row.kind = ControlKind::UpDown;
        row.low = 0;
        row.high = 15;
        row.shows = {"gain byte"};
        rows.push_back(std::move(row));
    }
    // The second text names the box the button has to know about. It must equal the caption of the
    // "close lpf" row made above, or the link is lost.
    for (const auto& [caption, linked, call, code] :
         {std::tuple{"discharge X", "close lpf.X", &TQVBdirectcontrol::DischargeX, 42},
          std::tuple{"discharge Y", "close lpf.Y", &TQVBdirectcontrol::DischargeY, 43}}) {
        // Position 10 of "discharge X" is the channel letter. The flag decides both the method
        // name of the row and, inside the handler, which filter switch is released.
        const bool x = caption[10] == 'X';
        ServiceControlRow row =
            Row(kPga, "gain", caption, ControlKind::Button,
                std::string("TQVBdirectcontrol.") + (x ? "DischargeX" : "DischargeY"), 'C', code,
                [call = call, x](ServiceTargets& t, const ControlInput& in) {
                    (t.direct.*call)();
                    ControlOutput out;
                    // The discharge has already been sent at this point, and the filter switch is
                    // released after it. If the box is off, the discharge is all that happens.
                    if (in.linked != 0) {
                        // The box's own handler would send this on unchecking.
                        if (x)
                            t.direct.SetLowPassCloseX(false);
                        else
                            t.direct.SetLowPassCloseY(false);
                        // Unchecks the linked box to match what was just sent. When the box was
                        // already off, linkedState stays unset and the box is not touched.
                        out.linkedState = 0;
                    }
                    return out;
                });
        row.linked = linked;
        rows.push_back(std::move(row));
    }
    ServiceControlRow adc =
        Row(kPga, "ADC result", "Read ADC", ControlKind::Button, "TQVBdirectcontrol.ReadAdc", 'Q',
            16, [](ServiceTargets& t, const ControlInput&) {
                std::uint16_t x = 0, y = 0;
                t.direct.ReadAdc(x, y);
                // The raw readings come first and the same readings in volts after them, in the
                // order of shows. A raw X of 16384 appears as 16384 under "Ch X" and as 1.25V
                // under "X".
                return Shown({platform::IntToStr(x), platform::IntToStr(y), Volts(x), Volts(y)});
            });
    adc.shows = {"Ch X", "Ch Y", "X", "Y"};
    rows.push_back(std::move(adc));
    rows.push_back(Row(kPga, "", "ADC source", ControlKind::Choice,
                       "TQVBdirectcontrol.SetAdcSource", 'C', 30,
                       [](ServiceTargets& t, const ControlInput& in) {
                           // The list and the command count the other way round: "intern PGA" is
                           // position 0 and sends 1, "extern" is position 1 and sends 0.
                           t.direct.SetAdcSource(in.state == 0 ? 1 : 0);
                           return ControlOutput{};
                       }));
    // Refers to the row pushed just before, so nothing may be added in between. The other uses of
    // rows.back() in this file depend on the same order.
    rows.back().items = {"intern PGA", "extern"};
    // The captions are input numbers, odd for X and even for Y, but the position is what counts:
    // "5" is the third entry and thus 2.
    rows.push_back(DirectChoice(kPga, "", "EXT X", {"1", "3", "5", "7"}, "SetExtInputX", 28,
                                &TQVBdirectcontrol::SetExtInputX));
    rows.push_back(DirectChoice(kPga, "", "EXT Y", {"2", "4", "6", "8"}, "SetExtInputY", 29,
                                &TQVBdirectcontrol::SetExtInputY));
    // Goes to t.instrument and not to t.direct. The two sets of numbers overlap, so a number
    // identifies a command just together with its target: 60 is SetTempSensor here and
    // SetCaHighGain on the IBS tab.
    rows.push_back(BoardFlag(kPga, "switches", "Temp sensor", "SetTempSensor", 60,
                             &Tinstrumentcontrol::SetTempSensor));
    rows.push_back(DirectFlag(kPga, "switches", "PGA fastmode", "SetPgaFastMode", 56,
                              &TQVBdirectcontrol::SetPgaFastMode));
    rows.push_back(
        DirectFlag(kPga, "switches", "POD used", "SetPodUsed", 58, &TQVBdirectcontrol::SetPodUsed));
    rows.push_back(
        DirectFlag(kPga, "switches", "FastAC", "SetFastAc", 59, &TQVBdirectcontrol::SetFastAc));
    rows.push_back(DirectFlag(kPga, "switches", "PGA fine offset", "SetPgaFineOffset", 87,
                              &TQVBdirectcontrol::SetPgaFineOffset));
    const std::vector<std::string> istat = {"5Hz", "100Hz", "DC", "Cal AC", "Cal DC"};
    // One command sets both channels, so each of the two rows links to the other to learn the half
    // it doesn't change itself.
    for (const auto& [caption, other, x] : {std::tuple{"input istat X", "input istat Y", true},
                                            std::tuple{"input istat Y", "input istat X", false}}) {
        ServiceControlRow row =
            Row(kPga, "", caption, ControlKind::Choice, "TQVBdirectcontrol.SetIstatInputs", 'C', 85,
                [x = x](ServiceTargets& t, const ControlInput& in) {
                    const auto own = Index(in);
                    // A negative value means that the other list has no choice yet; it is sent as
                    // 0, which is "5Hz".
                    const auto linked = static_cast<std::uint8_t>(in.linked < 0 ? 0 : in.linked);
                    // X always goes first, whichever row was used. Choosing "DC" for X while Y is
                    // at "100Hz" sends 2 and 1; choosing "Cal AC" for Y after that sends 2 and 3.
                    t.direct.SetIstatInputs(x ? own : linked, x ? linked : own);
                    return ControlOutput{};
                });
        row.items = istat;
        row.linked = other;
        rows.push_back(std::move(row));
    }
}

// Nearly all of these rows are a single setting with a single command. None of them checks
// another: relays, ranges and modes are sent in whatever order the user picks them.
void AddIbsRows(Rows& rows) {
    const char* relays = "cell relais";
    rows.push_back(
        DirectFlag(kIbs, relays, "REL cell", "SetCellRelay", 66, &TQVBdirectcontrol::SetCellRelay));
    // Sets the cell mark on the row just pushed. On this tab the internal dummy, the current range
    // and the dummy cell carry it too, and a row that is moved has to take its mark along.
    rows.back().cell = true;
    rows.push_back(
        DirectFlag(kIbs, relays, "REL-WECE", "SetWeCeRelay", 71, &TQVBdirectcontrol::SetWeCeRelay));
    rows.push_back(DirectFlag(kIbs, relays, "REL-CA-HiPower", "SetCaHiPowerRelay", 79,
                              &TQVBdirectcontrol::SetCaHiPowerRelay));
    rows.push_back(DirectFlag(kIbs, relays, "REL-CA-DoubleP", "SetCaDoublePRelay", 80,
                              &TQVBdirectcontrol::SetCaDoublePRelay));
    // Not sorted by frequency: "50 kHz" is position 5, after "500 Hz". Putting the list in order
    // would make the captions select other settings.
    rows.push_back(
        DirectChoice(kIbs, "", "Stability",
                     {"1 MHz", "300 kHz", "5 kHz", "50 Hz", "500 Hz", "50 kHz", "3 MHz", "8 MHz"},
                     "SetStability", 68, &TQVBdirectcontrol::SetStability));
    rows.push_back(
        DirectFlag(kIbs, "mode", "Pstat", "SetPstatMode", 67, &TQVBdirectcontrol::SetPstatMode));
    rows.push_back(
        DirectFlag(kIbs, "mode", "Rfb_local", "SetRfbLocal", 65, &TQVBdirectcontrol::SetRfbLocal));
    rows.push_back(DirectFlag(kIbs, "mode", "4 electrodes", "SetFourElectrodeMode", 70,
                              &TQVBdirectcontrol::SetFourElectrodeMode, true));
    rows.push_back(BoardFlag(kIbs, "mode", "DSG to pgstat", "SetDsgToPgstat", 84,
                             &Tinstrumentcontrol::SetDsgToPgstat));
    // This flag and the next one start checked; the other flags on this tab keep the start state
    // their helper gives them.
    rows.back().start = 1;
    rows.push_back(BoardFlag(kIbs, "mode", "feedback pgstat", "SetFeedbackPgstat", 85,
                             &Tinstrumentcontrol::SetFeedbackPgstat));
    rows.back().start = 1;
    // Nine entries, so positions run from 0 for "none" to 8 for "0 Ohm (stab only)". They are not
    // in order of resistance.
    rows.push_back(DirectChoice(kIbs, "", "internal dummy",
                                {"none", "1 kOhm", "100 kOhm", "10 MOhm", "100-1k//1uF", "10 kohm",
                                 "50 ohm", "1 Mohm", "0 Ohm (stab only)"},
                                "SelectInternalDummy", 72,
                                &TQVBdirectcontrol::SelectInternalDummy));
    rows.back().cell = true;
    // Falls by a factor of ten per step, from position 0 for 10A to 11 for 100pA.
    rows.push_back(DirectChoice(kIbs, "", "current range",
                                {"10A", "1A", "100mA", "10mA", "1mA", "100uA", "10uA", "1uA",
                                 "100nA", "10nA", "1nA", "100pA"},
                                "SetCurrentRange", 64, &TQVBdirectcontrol::SetCurrentRange));
    rows.back().cell = true;
    // Has its own numbering that begins at 10mA. The same range is position 3 in the list above
    // and 0 here, so the two lists can't share one vector.
    rows.push_back(DirectChoice(kIbs, "", "WE2 current range",
                                {"10mA", "1mA", "100uA", "10uA", "1uA", "100nA", "10nA"},
                                "SetWe2CurrentRange", 75, &TQVBdirectcontrol::SetWe2CurrentRange));
    rows.push_back(DirectFlag(kIbs, "WE2", "on", "SetWe2On", 73, &TQVBdirectcontrol::SetWe2On));
    rows.push_back(
        DirectFlag(kIbs, "WE2", "E vs WE1", "SetWe2VsWe1", 74, &TQVBdirectcontrol::SetWe2VsWe1));
    rows.push_back(DirectFlag(kIbs, "switches", "dummy cell", "SetDummyCell", 69,
                              &TQVBdirectcontrol::SetDummyCell));
    rows.back().cell = true;
    rows.push_back(DirectChoice(kIbs, "", "CF filter", {"33 pF", "330 pF", "3.3 nF", "33 nF"},
                                "SetCfFilter", 82, &TQVBdirectcontrol::SetCfFilter));
    rows.push_back(DirectFlag(kIbs, "switches", "ICS power", "SetIcsPower", 46,
                              &TQVBdirectcontrol::SetIcsPower));
    rows.push_back(DirectFlag(kIbs, "switches", "BIPOT power", "SetBipotPower", 83,
                              &TQVBdirectcontrol::SetBipotPower));
    rows.push_back(DirectButton(kIbs, "switches", "Reset QVB/ICS", "ResetQvbIcs", 2,
                                &TQVBdirectcontrol::ResetQvbIcs));
    rows.push_back(DirectChoice(kIbs, "", "pDAC filter", {"0.15 us", "0.33 ms", "3.3 ms", "33 ms"},
                                "SetPdacFilter", 47, &TQVBdirectcontrol::SetPdacFilter));
    ServiceControlRow ics =
        Row(kIbs, "Check ICS", "read ICS", ControlKind::Button, "TQVBdirectcontrol.ReadIcs", 'Q', 2,
            [](ServiceTargets& t, const ControlInput&) {
                // Shows the number as it was returned, where the "ICS = CTS1" row on the micropc
                // tab reduces its reading to 0 or 1.
                return Shown({platform::IntToStr(t.direct.ReadIcs())});
            });
    ics.shows = {"ICS"};
    rows.push_back(std::move(ics));
    // Numbers 24 and 25 are also those of the input multiplexers on the PGA tab. There they belong
    // to t.direct, here to t.instrument.
    rows.push_back(BoardFlag(kIbs, "Pellix specific", "pDAC * 2", "SetPdacDouble", 24,
                             &Tinstrumentcontrol::SetPdacDouble));
    rows.push_back(BoardFlag(kIbs, "Pellix specific", "Emeas div 5", "SetEmeasDivFive", 25,
                             &Tinstrumentcontrol::SetEmeasDivFive));
    rows.push_back(DirectFlag(kIbs, "switches", "CA higain / UHS", "SetCaHighGain", 60,
                              &TQVBdirectcontrol::SetCaHighGain));
    rows.push_back(
        DirectFlag(kIbs, "switches", "3 MHz", "Set3MHz", 63, &TQVBdirectcontrol::Set3MHz));
    rows.push_back(DirectFlag(kIbs, "switches", "ics60StabR", "SetIcs60StabResistor", 89,
                              &TQVBdirectcontrol::SetIcs60StabResistor));
    rows.push_back(DirectFlag(kIbs, "switches", "hispeed shunt", "SetHiSpeedShunt", 192,
                              &TQVBdirectcontrol::SetHiSpeedShunt));
    rows.push_back(DirectButton(kIbs, "Dunmere", "Kill power", "KillPower", 203,
                                &TQVBdirectcontrol::KillPower));
    rows.push_back(
        DirectFlag(kIbs, "Dunmere", "Egain10", "SetEGain10", 204, &TQVBdirectcontrol::SetEGain10));
    rows.push_back(DirectFlag(kIbs, "Dunmere", "digital IO", "SetPeripheralPort", 205,
                              &TQVBdirectcontrol::SetPeripheralPort));
}

// Settings of the booster go through t.instrument; the status and config reads go through
// t.direct. The rows land on the IBS tab, after those of AddIbsRows.
void AddBoosterRows(Rows& rows) {
    const char* booster = "Booster";
    rows.push_back(BoardButton(kIbs, booster, "Default", "SetBoosterDefault", 112,
                               &Tinstrumentcontrol::SetBoosterDefault));
    rows.push_back(BoardButton(kIbs, booster, "Reset Alarm", "ResetBoosterAlarm", 117,
                               &Tinstrumentcontrol::ResetBoosterAlarm));
    rows.push_back(BoardFlag(kIbs, booster, "Cell on", "SetBoosterCellOn", 114,
                             &Tinstrumentcontrol::SetBoosterCellOn));
    rows.push_back(BoardFlag(kIbs, booster, "dummy", "SetBoosterDummyCell", 116,
                             &Tinstrumentcontrol::SetBoosterDummyCell));
    rows.push_back(BoardFlag(kIbs, booster, "Gain40", "SetBoosterGain40", 118,
                             &Tinstrumentcontrol::SetBoosterGain40));
    rows.push_back(BoardFlag(kIbs, booster, "Iosc", "SetBoosterIosc", 120,
                             &Tinstrumentcontrol::SetBoosterIosc));
    const char* sdac = "Booster: Manipulate sDAC";
    // Keeps the DAC number for the "Apply" row and sends nothing itself. The limits of 1 and 8 are
    // the range check, as the handler below does none.
    ServiceControlRow index = Holder(kIbs, sdac, "DAC index", ControlKind::UpDown);
    index.low = 1;
    index.high = 8;
    index.start = 1;
    rows.push_back(std::move(index));
    ServiceControlRow apply =
        Row(kIbs, sdac, "Apply", ControlKind::Button, "Tinstrumentcontrol.SetBoosterSdac", 'B', 121,
            [](ServiceTargets& t, const ControlInput& in) {
                const std::uint16_t code = ParseWord(EditText(in, 0), "code");
                // The number is passed on as shown, counted from 1: index 3 with code 1000 calls
                // SetBoosterSdac(3, 1000). The code is parsed first, so a text that can't be read
                // sends nothing.
                t.instrument.SetBoosterSdac(static_cast<std::uint16_t>(in.linked), code);
                return ControlOutput{};
            });
    apply.edits = {{"code", "0"}};
    apply.linked = "DAC index";
    rows.push_back(std::move(apply));
    // Both reads return a number without taking arguments, which lets one handler serve them. The
    // number 111 also picks the method name shown, so it occurs twice and has to be changed in
    // both places.
    for (const auto& [group, call, code] :
         {std::tuple{"Booster: Status", &TQVBdirectcontrol::ReadBoosterStatus, 111},
          std::tuple{"Booster: Config", &TQVBdirectcontrol::ReadBoosterConfig, 112}}) {
        ServiceControlRow row =
            Row(kIbs, group, "Read", ControlKind::Button,
                std::string("TQVBdirectcontrol.") +
                    (code == 111 ? "ReadBoosterStatus" : "ReadBoosterConfig"),
                'Q', code, [call = call](ServiceTargets& t, const ControlInput&) {
                    return Shown({platform::IntToStr((t.direct.*call)())});
                });
        row.shows = {"value"};
        rows.push_back(std::move(row));
    }
    rows.push_back(
        BoardChoice(kIbs, booster, "Stability", {"highest speed", "high speed", "medium", "low"},
                    "SetBoosterStability", 115, &Tinstrumentcontrol::SetBoosterStability));
    // Shared by Egain and Igain, whose commands number the four decades alike.
    const std::vector<std::string> decades = {"1x", "10x", "100x", "1000x"};
    ServiceControlRow ca =
        Row(kIbs, booster, "CAgain", ControlKind::Choice, "Tinstrumentcontrol.SetCaGain", 'B', 124,
            [](ServiceTargets& t, const ControlInput& in) {
                // Three bits are enough for the eight entries, and the mask lets no higher bit
                // reach the command. "31x" is position 5 and is sent as 5.
                t.instrument.SetCaGain(Index(in) & 7);
                return ControlOutput{};
            });
    ca.items = {"1x", "2x", "4x", "8x", "16x", "31x", "64x", "128x"};
    rows.push_back(std::move(ca));
    ServiceControlRow egain =
        Row(kIbs, booster, "Egain", ControlKind::Choice, "Tinstrumentcontrol.SetBoosterEGain", 'B',
            122, [](ServiceTargets& t, const ControlInput& in) {
                // Two bits for the four decades: "1000x" is 3. The mask has to grow if the list
                // does.
                t.instrument.SetBoosterEGain(Index(in) & 3);
                return ControlOutput{};
            });
    egain.items = decades;
    rows.push_back(std::move(egain));
    ServiceControlRow igain =
        Row(kIbs, booster, "Igain", ControlKind::Choice, "Tinstrumentcontrol.SetBoosterIGain", 'B',
            123, [](ServiceTargets& t, const ControlInput& in) {
                t.instrument.SetBoosterIGain(Index(in) & 3);
                return ControlOutput{};
            });
    igain.items = decades;
    rows.push_back(std::move(igain));
    ServiceControlRow alarms =
        Row(kIbs, "Booster: alarms", "Apply", ControlKind::CheckList,
            "Tinstrumentcontrol.SetBoosterAlarmActions", 'B', 130,
            [](ServiceTargets& t, const ControlInput& in) {
                // Reads a missing entry as unchecked, so a list shorter than three, or an empty
                // one, stays within bounds. With just the first box given and checked the call
                // gets true, false, false.
                auto item = [&in](std::size_t i) { return i < in.items.size() && in.items[i]; };
                // All three actions go out together. Unchecked boxes are sent as false, so
                // applying also switches actions off.
                t.instrument.SetBoosterAlarmActions(item(0), item(1), item(2));
                return ControlOutput{};
            });
    alarms.items = {"OVR disconnect", "Emax disconnect", "Emin disconnect"};
    rows.push_back(std::move(alarms));
    // The method names are listed in the tuples here, as the captions have no letter to derive
    // them from.
    for (const auto& [caption, name, call, code] :
         {std::tuple{"WEfrom pga280", "SetWeFromPga280", &Tinstrumentcontrol::SetWeFromPga280, 125},
          std::tuple{"S/REbuf to pga280", "SetSreBufToPga280",
                     &Tinstrumentcontrol::SetSreBufToPga280, 126},
          std::tuple{"pga280 I_input", "SetPga280IInput", &Tinstrumentcontrol::SetPga280IInput,
                     128}}) {
        ServiceControlRow row = BoardChoice(kIbs, booster, caption, {}, name, code, call);
        // The setters fit the choice helper, so the row is made as a choice with no entries and
        // then turned into a box, whose state takes the place of the list position.
        row.kind = ControlKind::Check;
        rows.push_back(std::move(row));
    }
    // Each step doubles the gain, starting from 0.125, so position 3 is a gain of 1 and position
    // 10 is 128.
    rows.push_back(
        BoardChoice(kIbs, booster, "pga280_gain",
                    {"0.125", "0.250", "0.5", "1", "2", "4", "8", "16", "32", "64", "128"},
                    "SetPga280Gain", 127, &Tinstrumentcontrol::SetPga280Gain));
}

// The first row selects which booster the three switches below it address. The status and fault
// rows don't look at that selection.
void AddOstrelRows(Rows& rows) {
    const char* ostrel = "Ostrel interne boosters";
    ServiceControlRow type = Holder(kIbs, ostrel, "Select type", ControlKind::Choice);
    // The position plus 13 is the type number in the caption. The handlers below count on that, so
    // an entry can be added at the end but not in between.
    type.items = {"10V800mA type=13", "20V250mA type=14", "100V50mA type=15"};
    rows.push_back(std::move(type));
    // Each switch has one code for on and another for off, and the off code is one lower.
    for (const auto& [caption, on, off] :
         {std::tuple{"Ostrel power on", 137, 136}, std::tuple{"WE shunt", 131, 130},
          std::tuple{"CheckBoxcellon", 129, 128}}) {
        ServiceControlRow row =
            Row(kIbs, ostrel, caption, ControlKind::Check, "TQVBdirectcontrol.SendCellBusCommand",
                'Q', 22, [on = on, off = off](ServiceTargets& t, const ControlInput& in) {
                    // Turns the selected position into the address: "20V250mA type=14" is position
                    // 1 and gives 14. Without a selection the address falls back to 13, the first
                    // type.
                    const auto address =
                        static_cast<std::uint8_t>(13 + (in.linked < 0 ? 0 : in.linked));
                    // Checking "WE shunt" with type 14 selected sends 131 to address 14;
                    // unchecking it sends 130. A later change of the selection sends nothing, so
                    // the booster addressed before keeps its state.
                    t.direct.SendCellBusCommand(static_cast<std::uint8_t>(Flag(in) ? on : off),
                                                address);
                    return ControlOutput{};
                });
        row.linked = "Select type";
        rows.push_back(std::move(row));
    }
    ServiceControlRow status = Row(kIbs, ostrel, "read status", ControlKind::Button,
                                   "TQVBdirectcontrol.ReadInternalBooster", 'Q', 26,
                                   [](ServiceTargets& t, const ControlInput&) {
                                       // The defaults read as "not detected not powered", which is
                                       // what appears if the call fills in nothing.
                                       std::uint8_t kind = 0;
                                       bool powered = false;
                                       t.direct.ReadInternalBooster(kind, powered);
                                       static constexpr const char* kKinds[] = {
                                           "not detected", "10V800mA", "20V250mA", "100V50mA"};
                                       // A kind above 3 has no text and is shown as "not
                                       // detected"; without the test it would index past the end
                                       // of kKinds.
                                       return Shown({std::string(kKinds[kind <= 3 ? kind : 0]) +
                                                     (powered ? " powered" : " not powered")});
                                   });
    status.shows = {"status"};
    rows.push_back(std::move(status));
    ServiceControlRow fault =
        Row(kIbs, ostrel, "read dcdc fault", ControlKind::Button,
            "TQVBdirectcontrol.SendCellBusCommand", 'Q', 22,
            [](ServiceTargets& t, const ControlInput&) {
                // The address is fixed at 15, the number of the 100V type, whatever "Select type"
                // says. An answer of zero is the error case.
                return Shown({t.direct.SendCellBusCommand(2, 15) != 0 ? "100V OK" : "100V error"});
            });
    fault.shows = {"dcdc"};
    rows.push_back(std::move(fault));
    rows.push_back(DirectFlag(kIbs, ostrel, "Ostrel electrometer", "SetOstrelElectrometer", 86,
                              &TQVBdirectcontrol::SetOstrelElectrometer));
    rows.push_back(DirectChoice(kIbs, ostrel, "Ostrel stab resistor", {"none", "1k", "100k", "10M"},
                                "SetOstrelStabResistor", 88,
                                &TQVBdirectcontrol::SetOstrelStabResistor));
}

// Packs the boxes into a byte, with item i in bit i: checking the first and third gives 1 + 4 = 5.
// A short list leaves the upper bits zero, and an empty one gives 0.
std::uint8_t Mask(const ControlInput& in) {
    std::uint8_t mask = 0;
    // The second limit drops items past the eighth, which have no place in the byte.
    for (std::size_t i = 0; i < in.items.size() && i < 8; ++i)
        if (in.items[i]) mask = static_cast<std::uint8_t>(mask | (1u << i));
    return mask;
}

// The reverse of Mask: 5 sets items 0 and 2. The result has eight entries whatever the value, so
// boxes that should be off are cleared as well.
std::vector<bool> Bits(std::uint8_t value) {
    std::vector<bool> items(8);
    for (std::size_t i = 0; i < 8; ++i) items[i] = (value >> i & 1u) != 0;
    return items;
}

void AddAlarmRows(Rows& rows) {
    // The position of a text is its bit in all four alarm commands: "E<Emin" is bit 0 and "EMO "
    // is bit 7. Moving an entry would put the wrong name on an alarm.
    const std::vector<std::string> alarms = {"E<Emin",        "E>Emax",        "Iwe>Iwe_max",
                                             "Ice>Ice_max",   "EXT1>EXT1_max", "Ece>Ece_max",
                                             "Temp>Temp_max", "EMO "};
    // Both lists are filled by reading. What the user checks in them is ignored, because the
    // handler doesn't use its input.
    for (const auto& [group, call, code] :
         {std::tuple{"momentary alarmstate", &TQVBdirectcontrol::ReadAlarmState, 64},
          std::tuple{"occured alarmstate", &TQVBdirectcontrol::ReadOccurredAlarms, 65}}) {
        ServiceControlRow row =
            Row(kAlarms, group, "Read", ControlKind::CheckList,
                std::string("TQVBdirectcontrol.") +
                    (code == 64 ? "ReadAlarmState" : "ReadOccurredAlarms"),
                'Q', code, [call = call](ServiceTargets& t, const ControlInput&) {
                    ControlOutput out;
                    // The answer goes into the boxes and not into a text, so the row has no shows.
                    // A state of 66 checks "E>Emax" and "Temp>Temp_max", since 66 is 64 + 2.
                    out.items = Bits((t.direct.*call)());
                    return out;
                });
        row.items = alarms;
        rows.push_back(std::move(row));
    }
    // The opposite direction: the boxes are sent as a mask and nothing comes back, so the lists
    // read above don't change until they are read again.
    for (const auto& [group, button, call, code] :
         {std::tuple{"enable alarm", "Set", &TQVBdirectcontrol::EnableAlarms, 77},
          std::tuple{"reset alarmstate", "Reset", &TQVBdirectcontrol::ResetAlarms, 76}}) {
        // The whole byte is sent each time. For "enable alarm" this means that an unchecked box
        // goes out as a zero bit, so all wanted alarms have to be checked together, not one after
        // another.
        ServiceControlRow row =
            Row(kAlarms, group, button, ControlKind::CheckList,
                std::string("TQVBdirectcontrol.") + (code == 77 ? "EnableAlarms" : "ResetAlarms"),
                'C', code, [call = call](ServiceTargets& t, const ControlInput& in) {
                    (t.direct.*call)(Mask(in));
                    return ControlOutput{};
                });
        row.items = alarms;
        rows.push_back(std::move(row));
    }
}

}  // namespace

// Appends to the table in a fixed order. The IBS, booster and Ostrel rows share one tab, so the
// order of those three calls decides how they follow each other there.
void AddFrontEndRows(Rows& rows) {
    AddPgaRows(rows);
    AddIbsRows(rows);
    AddBoosterRows(rows);
    AddOstrelRows(rows);
    AddAlarmRows(rows);
}

}  // namespace service_rows
