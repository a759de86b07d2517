// Each control of the service window's command tabs against the simulated instrument: the
// frames it sends, byte for byte as the instrument reads them, and what it shows of the replies.

#include "service/service_controls.h"

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "instrument/qvb_direct.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/scope_exit.h"
#include "tests/channel/channel_test_support.h"

namespace {

using simulator::HostFrame;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Captions such as "read", "Set" and "Apply" occur in many groups, so the tables below name a
// control by tab, group and caption together, and the lookup in Use() takes the same three.
constexpr ServiceTab kInterface = ServiceTab::Interface;
constexpr ServiceTab kFiles = ServiceTab::FilesCommands;
constexpr ServiceTab kMicropc = ServiceTab::Micropc;
constexpr ServiceTab kPga = ServiceTab::Pga;
constexpr ServiceTab kSignals = ServiceTab::Signals;
constexpr ServiceTab kIbs = ServiceTab::Ibs;
constexpr ServiceTab kAlarms = ServiceTab::Alarms;
constexpr ServiceTab kGemmel = ServiceTab::Gemmel;
constexpr ServiceTab kTrimmers = ServiceTab::Trimmers;

// 'C' and 'B' frames: code and four parameter bytes.
HostFrame C(std::uint8_t code, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0,
            std::uint8_t d = 0) {
    // The body is always five bytes, so parameters left out are expected as zeros: C(144) stands
    // for 144, 0, 0, 0, 0. Values of 16 bits are written low byte first, as in 300 = 0x012C, which
    // becomes 0x2C, 0x01.
    return {'C', {code, a, b, c, d}};
}
// The lead is part of the command, because the same code means different things under each: C(33,
// 1) belongs to "close lpf.X", while B(33, 7) belongs to "Gain factor Y".
HostFrame B(std::uint8_t code, std::uint8_t a = 0, std::uint8_t b = 0, std::uint8_t c = 0,
            std::uint8_t d = 0) {
    return {'B', {code, a, b, c, d}};
}
// A 'Q' frame: code and eight parameter bytes.
HostFrame Q(std::uint8_t code, std::vector<std::uint8_t> parameters = {}) {
    HostFrame frame{'Q', {code}};
    // Padding with zeros gives a body of nine bytes whatever the caller passes: Q(200, {0x1F,
    // 0x03}) becomes 200, 0x1F, 0x03 and six zeros. More than eight parameters would be cut off
    // here, so a row must not list more.
    parameters.resize(8);
    frame.body.insert(frame.body.end(), parameters.begin(), parameters.end());
    return frame;
}
// The trimmer read-back's three queries.
std::vector<HostFrame> WithTrimmerReadBack(std::vector<HostFrame> frames) {
    // The queries go after the frames of the routine itself and in the order 25, 29, 27; the
    // comparison in the tests is ordered, so a control that reads them in another order fails. An
    // empty list gives the read-back alone, which is what "Readtrimvalues" sends.
    frames.push_back(Q(25));
    frames.push_back(Q(29));
    frames.push_back(Q(27));
    return frames;
}

// These helpers fill one part of the input each and leave the rest empty or zero. The braces
// follow the member order: state, edits, items, linked value.
ControlInput State(int state) { return ControlInput{state, {}, {}, 0}; }
// The linked value is the setting of a neighbouring control that the action also needs. For
// "Manipulate sDAC" the edit "300" is the value and the linked 5 is the channel, giving C(16, 5,
// 0, 0x2C, 0x01).
ControlInput Edits(std::vector<std::string> edits, int linked = 0) {
    return ControlInput{0, std::move(edits), {}, linked};
}
ControlInput Items(std::vector<bool> items) { return ControlInput{0, {}, std::move(items), 0}; }
ControlInput Linked(int state, int linked) { return ControlInput{state, {}, {}, linked}; }

// One use of a control: where it is found, what the user has entered, and the complete list of
// command frames expected, in order. An empty list means that nothing may be sent.
struct Case {
    ServiceTab tab;
    std::string group;
    std::string control;
    ControlInput input;
    std::vector<HostFrame> frames;
};

// Used as the trace text of the loops, so that a failure tells which row it came from.
std::string Name(const Case& c) {
    return std::string(ServiceTabCaption(c.tab)) + " / " + c.group + " / " + c.control;
}

// The frames each control sends, written from the instrument's command list.
const std::vector<Case>& SendCases() {
    // Built once, on first use, and shared by the tests that walk it. Edits on some rows are
    // hexadecimal: "31F" in "read byte" is address 0x031F, sent as 0x1F, 0x03. Edits with a
    // fraction are rounded half to even: "2.5" sends 2 and "3.5" sends 4. "Send char" takes just
    // the first character, so "Kx" sends 'K'. The hires pDAC value is sent with 0x100000 added, so
    // "000000" becomes 0, 0, 0x10, 0 in low-byte-first order.
    static const std::vector<Case> cases = {
        // "Interface"
        {kInterface, "Real Time Clock", "read time", {}, {Q(121)}},
        {kInterface, "Real Time Clock", "read date", {}, {Q(122)}},
        {kInterface, "cpu clock", "read", {}, {Q(116)}},
        {kInterface, "cpu clock", "set", State(1), {C(118, 8), C(132, 80)}},
        {kInterface, "serial number", "read", {}, {Q(120)}},
        {kInterface, "resources", "read resources", {}, {Q(123), Q(124), Q(125)}},
        {kInterface, "software", "read", {}, {Q(202)}},
        {kInterface, "control firmware", "set idle", {}, {C(144)}},
        {kInterface, "Com2", "Send char", Edits({"Kx"}), {C(190, 'K')}},
        {kInterface, "control firmware", "Disable idlesample", State(1), {C(52, 0)}},
        {kInterface, "Baudrate", "Set Baudrate", State(2), {C(3, 2)}},
        {kInterface, "control firmware", "Toggle screensaver", Linked(0, 1), {C(148, 1)}},
        // "Files/ Commands"
        {kFiles, "Standard commands", "Cmd", Edits({"4", "1", "2", "3", "4"}), {C(4, 1, 2, 3, 4)}},
        {kFiles,
         "Standard commands",
         "Query",
         Edits({"4", "1", "2", "3", "4"}),
         {Q(4, {1, 2, 3, 4})}},
        {kFiles, "", "quit firmware", {}, {C(255)}},
        // "micropc"
        {kMicropc, "outputs", "p1.2= spi CLK", State(1), {C(201, 1, 2, 1)}},
        {kMicropc, "outputs", "p1.3 = busy", State(0), {C(201, 1, 3, 0)}},
        {kMicropc, "outputs", "p1.4 =spi DO", State(1), {C(201, 1, 4, 1)}},
        {kMicropc, "outputs", "p3.1 = SOC", State(1), {C(201, 3, 1, 1)}},
        {kMicropc, "p1.0= ADC busy", "read", {}, {Q(201, {1, 0})}},
        {kMicropc, "p3.0= digin 1", "read", {}, {Q(201, {3, 0})}},
        {kMicropc, "p3.2 = IBS ovl", "read", {}, {Q(201, {3, 2})}},
        {kMicropc, "p3.3 = Atn host", "read", {}, {Q(201, {3, 3})}},
        {kMicropc, "p3.5 = digin 2", "read", {}, {Q(201, {3, 5})}},
        {kMicropc, "ICS = CTS1", "read", {}, {Q(2)}},
        {kMicropc, "set byte", "set", Edits({"300", "01"}), {C(200, 0x00, 0x03, 0x01)}},
        {kMicropc, "read byte", "read", Edits({"31F"}), {Q(200, {0x1F, 0x03})}},
        {kMicropc, "spi", "transferbyte", Edits({"55"}), {C(130, 0x55)}},
        {kMicropc, "spi", "transfer word", Edits({"1234"}), {C(131, 0x34, 0x12)}},
        {kMicropc, "", "fast pif mode", State(1), {C(117, 1)}},
        {kMicropc, "timer 1", "clk extern", State(1), {C(136, 1, 0)}},
        {kMicropc, "timer 1", "out extern", State(1), {C(137, 1)}},
        {kMicropc, "timer 1", "gate", State(1), {C(135, 1, 1)}},
        {kMicropc, "timer 1", "mode", State(3), {C(134, 1, 3)}},
        {kMicropc, "timer 1", "set", Edits({"80"}), {C(133, 1, 0, 80, 0)}},
        {kMicropc,
         "firmware test",
         "Profile test",
         ControlInput{2, {"10.0"}, {}, 0},
         {B(95, 10, 0, 2, 0)}},
        {kMicropc, "firmware test", "ovehead", Edits({"10.0"}), {B(95, 10, 0, 20, 0)}},
        {kMicropc, "firmware test", "fourtest", Edits({"7"}), {B(95, 7, 0, 22, 0)}},
        {kMicropc, "Rdriver", "Apply", Edits({"3", "5"}, 1), {B(145, 3, 5, 1)}},
        // "PGA"
        {kPga, "", "input mux X", State(2), {C(24, 2)}},
        {kPga, "", "inputmux Y", State(3), {C(25, 3)}},
        {kPga, "", "cpl mux X", State(1), {C(26, 1)}},
        {kPga, "", "cpl mux Y", State(3), {C(27, 3)}},
        {kPga, "", "LPF X", State(4), {C(31, 4)}},
        {kPga, "", "LPF Y", State(0), {C(32, 0)}},
        {kPga, "gain", "close lpf.X", State(1), {C(33, 1)}},
        {kPga, "gain", "close lpf.Y", State(1), {C(34, 1)}},
        {kPga, "gain", "Gain factor X", State(15), {B(32, 15)}},
        {kPga, "gain", "Gain factor Y", State(7), {B(33, 7)}},
        {kPga, "gain", "discharge X", Linked(0, 1), {C(42), C(33, 0)}},
        {kPga, "gain", "discharge Y", Linked(0, 0), {C(43)}},
        {kPga, "ADC result", "Read ADC", {}, {Q(16)}},
        {kPga, "", "ADC source", State(0), {C(30, 1)}},
        {kPga, "", "EXT X", State(3), {C(28, 3)}},
        {kPga, "", "EXT Y", State(1), {C(29, 1)}},
        {kPga, "switches", "Temp sensor", State(1), {B(60, 1)}},
        {kPga, "switches", "PGA fastmode", State(1), {C(56, 1)}},
        {kPga, "switches", "POD used", State(1), {C(58, 1)}},
        {kPga, "switches", "FastAC", State(1), {C(59, 1)}},
        {kPga, "switches", "PGA fine offset", State(1), {C(87, 1)}},
        {kPga, "", "input istat X", Linked(3, 1), {C(85, 3, 1)}},
        {kPga, "", "input istat Y", Linked(4, 2), {C(85, 2, 4)}},
        // "signals"
        {kSignals, "pDAC", "Set", Edits({"1234"}), {C(17, 0xD2, 0x04, 0, 0)}},
        {kSignals, "pDAC", "pDAC LPF", State(1), {C(19, 0)}},
        {kSignals, "pDAC", "Reset address", {}, {C(18)}},
        {kSignals, "", "AC mux", State(2), {C(23, 2)}},
        {kSignals, "DDS", "DDS on", State(1), {C(22, 0)}},
        // 1000 Hz: t = 178957, word 1 = 47885, word 2 = 2.
        {kSignals, "DDS", "Set freq", Edits({"1000"}), {C(21, 0x0D, 0xBB, 2, 0)}},
        {kSignals, "mDAC", "Set", Edits({"65535"}), {C(20, 0xFF, 0xFF, 0, 0)}},
        {kSignals, "digital inputs", "Read", {}, {Q(17), Q(18)}},
        {kSignals,
         "digital outputs",
         "Set",
         Items({true, false, true}),
         {C(37, 1), C(38, 0), C(39, 1)}},
        {kSignals, "iStat", "Apply", Edits({"1000"}, 1), {B(156, 1, 0, 0xE8, 0x03)}},
        {kSignals, "pDAC hires", "Set", Edits({"000000"}), {C(90, 0, 0, 0x10, 0)}},
        {kSignals, "pDAC hires", "initialize", {}, {C(90, 0x12, 0x00, 0x20, 0x00)}},
        {kSignals,
         "sDAC 1",
         "Set",
         Edits({"1", "2", "3", "4", "5", "6", "7", "300"}),
         {C(16, 1, 0, 1, 0), C(16, 2, 0, 2, 0), C(16, 3, 0, 3, 0), C(16, 4, 0, 4, 0),
          C(16, 5, 0, 5, 0), C(16, 6, 0, 6, 0), C(16, 7, 0, 7, 0), C(16, 8, 0, 0x2C, 0x01)}},
        {kSignals,
         "sDAC 2",
         "Set",
         Edits({"1", "2", "3", "4", "5", "6", "7", "300"}),
         {C(78, 1, 0, 1, 0), C(78, 2, 0, 2, 0), C(78, 3, 0, 3, 0), C(78, 4, 0, 4, 0),
          C(78, 5, 0, 5, 0), C(78, 6, 0, 6, 0), C(78, 7, 0, 7, 0), C(78, 8, 0, 0x2C, 0x01)}},
        {kSignals, "Manipulate sDAC", "Apply", Edits({"300"}, 5), {C(16, 5, 0, 0x2C, 0x01)}},
        {kSignals, "LCD", "BL on", State(1), {C(40, 1)}},
        {kSignals, "LCD", "LCD on", State(1), {C(170, 1)}},
        {kSignals, "LCD", "set + write text", Edits({"Hi"}), {C(177, 'H'), C(177, 'i')}},
        {kSignals, "LCD", "clear", {}, {C(172)}},
        {kSignals, "LCD", "test", {}, {C(186)}},
        {kSignals, "LCD", "animate", {}, {C(187)}},
        {kSignals, "Audio", "audio on", State(1), {C(41, 1)}},
        // Volume 50 %: 127.5 rounds to the even 128.
        {kSignals, "Audio", "apply for 2 sec", Edits({"150", "50"}), {C(44, 150, 0, 128, 10)}},
        {kSignals, "", "Nadeler", State(3), {C(45, 3)}},
        {kSignals, "qvb 40 TrimDAC", "BiStat  offset", Edits({"32768.0"}), {B(151, 1, 0, 0, 0x80)}},
        {kSignals, "qvb 40 TrimDAC", "Ediffamp offset", Edits({"1"}), {B(151, 2, 0, 1, 0)}},
        {kSignals, "qvb 40 TrimDAC", "CFshunt offset", Edits({"2"}), {B(151, 3, 0, 2, 0)}},
        {kSignals, "qvb 40 TrimDAC", "CF 1x10x offset", Edits({"3"}), {B(151, 4, 0, 3, 0)}},
        {kSignals, "qvb 40 TrimDAC", "pDac offset", Edits({"4"}), {B(151, 5, 0, 4, 0)}},
        {kSignals, "qvb 40 TrimDAC", "pDac gain", Edits({"65535"}), {B(151, 6, 0, 0xFF, 0xFF)}},
        {kSignals, "qvb 40 TrimDAC", "Save trimmer values", {}, {B(1, 33)}},
        {kSignals, "qvb 40 TrimDAC", "1 -Calibrate", {}, WithTrimmerReadBack({B(1, 52)})},
        {kSignals, "qvb 40 TrimDAC", "2 - Calibrate", {}, WithTrimmerReadBack({B(1, 51)})},
        {kSignals, "qvb 40 TrimDAC", "3 - Calibrate", {}, WithTrimmerReadBack({B(1, 53)})},
        {kSignals, "qvb 40 TrimDAC", "4 - Calibrate", {}, WithTrimmerReadBack({B(1, 55)})},
        {kSignals, "qvb 40 TrimDAC", "Button134", {}, WithTrimmerReadBack({B(1, 61)})},
        // 1000 Hz: t = round(89478.49) = 89478 = 0x15D86.
        {kSignals, "hires DDS", "set Freq", Edits({"1000.0"}), {B(147, 0x86, 0x5D, 1, 0)}},
        {kSignals, "hires DDS", "initialize", {}, {B(146)}},
        // "IBS"
        {kIbs, "cell relais", "REL cell", State(1), {C(66, 1)}},
        {kIbs, "cell relais", "REL-WECE", State(1), {C(71, 1)}},
        {kIbs, "cell relais", "REL-CA-HiPower", State(1), {C(79, 1)}},
        {kIbs, "cell relais", "REL-CA-DoubleP", State(0), {C(80, 0)}},
        {kIbs, "", "Stability", State(7), {C(68, 7)}},
        {kIbs, "mode", "Pstat", State(1), {C(67, 1)}},
        {kIbs, "mode", "Rfb_local", State(1), {C(65, 1)}},
        {kIbs, "mode", "4 electrodes", State(1), {C(70, 0)}},
        {kIbs, "mode", "DSG to pgstat", State(0), {B(84, 0)}},
        {kIbs, "mode", "feedback pgstat", State(1), {B(85, 1)}},
        {kIbs, "", "internal dummy", State(8), {C(72, 8)}},
        {kIbs, "", "current range", State(11), {C(64, 11)}},
        {kIbs, "", "WE2 current range", State(6), {C(75, 6)}},
        {kIbs, "WE2", "on", State(1), {C(73, 1)}},
        {kIbs, "WE2", "E vs WE1", State(1), {C(74, 1)}},
        {kIbs, "switches", "dummy cell", State(1), {C(69, 1)}},
        {kIbs, "", "CF filter", State(3), {C(82, 3)}},
        {kIbs, "switches", "ICS power", State(1), {C(46, 1)}},
        {kIbs, "switches", "BIPOT power", State(1), {C(83, 1)}},
        {kIbs, "switches", "Reset QVB/ICS", {}, {C(2)}},
        {kIbs, "", "pDAC filter", State(2), {C(47, 2)}},
        {kIbs, "Check ICS", "read ICS", {}, {Q(2)}},
        {kIbs, "Pellix specific", "pDAC * 2", State(1), {B(24, 1)}},
        {kIbs, "Pellix specific", "Emeas div 5", State(1), {B(25, 1)}},
        {kIbs, "switches", "CA higain / UHS", State(1), {C(60, 1)}},
        {kIbs, "switches", "3 MHz", State(1), {C(63, 1)}},
        {kIbs, "switches", "ics60StabR", State(1), {C(89, 1)}},
        {kIbs, "switches", "hispeed shunt", State(1), {C(192, 1)}},
        {kIbs, "Dunmere", "Kill power", {}, {C(203)}},
        {kIbs, "Dunmere", "Egain10", State(1), {C(204, 1)}},
        {kIbs, "Dunmere", "digital IO", State(1), {C(205, 1)}},
        {kIbs, "Booster", "Default", {}, {B(112)}},
        {kIbs, "Booster", "Reset Alarm", {}, {B(117)}},
        {kIbs, "Booster", "Cell on", State(1), {B(114, 1)}},
        {kIbs, "Booster", "dummy", State(1), {B(116, 1)}},
        {kIbs, "Booster", "Gain40", State(1), {B(118, 1)}},
        {kIbs, "Booster", "Iosc", State(1), {B(120, 1)}},
        {kIbs, "Booster: Manipulate sDAC", "Apply", Edits({"258"}, 3), {B(121, 3, 0, 2, 1)}},
        {kIbs, "Booster: Status", "Read", {}, {Q(111)}},
        {kIbs, "Booster: Config", "Read", {}, {Q(112)}},
        {kIbs, "Booster", "Stability", State(2), {B(115, 2)}},
        {kIbs, "Booster", "CAgain", State(7), {B(124, 7)}},
        {kIbs, "Booster", "Egain", State(3), {B(122, 3)}},
        {kIbs, "Booster", "Igain", State(1), {B(123, 1)}},
        {kIbs, "Booster: alarms", "Apply", Items({true, false, true}), {B(130, 1, 0, 1, 0)}},
        {kIbs, "Booster", "WEfrom pga280", State(1), {B(125, 1)}},
        {kIbs, "Booster", "S/REbuf to pga280", State(1), {B(126, 1)}},
        {kIbs, "Booster", "pga280 I_input", State(1), {B(128, 1)}},
        {kIbs, "Booster", "pga280_gain", State(10), {B(127, 10)}},
        // The cell bus: word 1 = command x 256 + address, word 3 = FFFF.
        {kIbs,
         "Ostrel interne boosters",
         "Ostrel power on",
         Linked(1, 2),
         {Q(22, {15, 137, 0, 0, 0xFF, 0xFF})}},
        {kIbs,
         "Ostrel interne boosters",
         "WE shunt",
         Linked(1, 1),
         {Q(22, {14, 131, 0, 0, 0xFF, 0xFF})}},
        {kIbs,
         "Ostrel interne boosters",
         "CheckBoxcellon",
         Linked(0, 0),
         {Q(22, {13, 128, 0, 0, 0xFF, 0xFF})}},
        {kIbs, "Ostrel interne boosters", "read status", {}, {Q(26)}},
        {kIbs,
         "Ostrel interne boosters",
         "read dcdc fault",
         {},
         {Q(22, {15, 2, 0, 0, 0xFF, 0xFF})}},
        {kIbs, "Ostrel interne boosters", "Ostrel electrometer", State(1), {C(86, 1)}},
        {kIbs, "Ostrel interne boosters", "Ostrel stab resistor", State(3), {C(88, 3)}},
        // "alarms": "E>Emax" and "EMO " give the mask 130.
        {kAlarms, "momentary alarmstate", "Read", {}, {Q(64)}},
        {kAlarms, "occured alarmstate", "Read", {}, {Q(65)}},
        {kAlarms,
         "enable alarm",
         "Set",
         Items({false, true, false, false, false, false, false, true}),
         {C(77, 130)}},
        {kAlarms, "reset alarmstate", "Reset", Items({true, true}), {C(76, 3)}},
        // "Gemmel"
        {kGemmel, "LED", "Red", State(1), {B(150, 0, 1)}},
        {kGemmel, "LED", "Green", State(1), {B(150, 1, 1)}},
        {kGemmel, "LED", "Blue", State(0), {B(150, 2, 0)}},
        {kGemmel, "TrimDAC", "CF offset", Edits({"100"}), {B(151, 1, 0, 100, 0)}},
        {kGemmel, "TrimDAC", "Ediffamp offset", Edits({"32768.0"}), {B(151, 2, 0, 0, 0x80)}},
        {kGemmel, "TrimDAC", "CF gain1 offset", Edits({"2.5"}), {B(151, 3, 0, 2, 0)}},
        {kGemmel, "TrimDAC", "CF Gain10 offset", Edits({"3.5"}), {B(151, 4, 0, 4, 0)}},
        {kGemmel, "TrimDAC", "pDac offset", Edits({"0"}), {B(151, 5, 0, 0, 0)}},
        {kGemmel, "TrimDAC", "Save trimmer values", {}, {B(1, 33)}},
        {kGemmel, "TrimDAC", "1 - Calibrate", {}, WithTrimmerReadBack({B(1, 52)})},
        {kGemmel, "TrimDAC", "2 - Calibrate", {}, WithTrimmerReadBack({B(1, 54, 0, 4)})},
        {kGemmel, "TrimDAC", "3 - Calibrate", {}, WithTrimmerReadBack({B(1, 54, 0, 3)})},
        {kGemmel, "TrimDAC", "4 - Calibrate", {}, WithTrimmerReadBack({B(1, 54, 0, 1)})},
        {kGemmel, "PLD", "Read PLD", {}, {Q(200, {0x1F, 0x03})}},
        {kGemmel,
         "send data to trimdac, in HEX",
         "Send",
         Edits({"0C", "00", "04"}),
         {B(152, 0x0C, 0x00, 0x04)}},
        {kGemmel, "settings", "connect pDAC", State(1), {B(59, 1)}},
        {kGemmel, "settings", "galv floating", State(1), {B(83, 1)}},
        {kGemmel, "settings", "select ext 24MHz clock", State(1), {B(61, 1)}},
        {kGemmel, "Test sync signals", "Read", {}, {Q(200, {0x1E, 0x03})}},
        {kGemmel,
         "Apply sync signals",
         "Apply",
         Items({true, false, false, false}),
         {C(200, 0x1E, 0x03, 9)}},
        {kGemmel, "Low level control", "trimdac Select (d2)", State(1), {B(153, 2, 1)}},
        {kGemmel, "Low level control", "ClampD0 (d3)", State(1), {B(153, 3, 1)}},
        {kGemmel, "Low level control", "ClampD1 (d4)", State(0), {B(153, 4, 0)}},
        {kGemmel, "Clamp DAC", "Ch1", Edits({"32768.0"}), {B(154, 1, 0, 0, 0x80)}},
        {kGemmel, "Clamp DAC", "Ch2", Edits({"1"}), {B(154, 2, 0, 1, 0)}},
        {kGemmel, "Clamp DAC", "Ch3", Edits({"2"}), {B(154, 3, 0, 2, 0)}},
        {kGemmel, "Clamp DAC", "Ch4", Edits({"65535"}), {B(154, 4, 0, 0xFF, 0xFF)}},
        {kGemmel, "Channel", "read", {}, {Q(3)}},
        {kGemmel, "Channel", "write", Linked(0, 200), {B(5, 200)}},
        // "Trimmers"
        {kTrimmers, "ics50 trimmers", "Execute", {}, WithTrimmerReadBack({B(1, 58)})},
        {kTrimmers, "qvb4x trimmers", "Execute", {}, WithTrimmerReadBack({B(1, 59)})},
        {kTrimmers, "Ramsk trimmers", "Execute", {}, WithTrimmerReadBack({B(1, 60)})},
        {kTrimmers, "Ostrel modules", "Exe shunt", {}, WithTrimmerReadBack({B(1, 62)})},
        {kTrimmers, "Ostrel modules", "Exe Eref_Ostrel", {}, WithTrimmerReadBack({B(1, 63)})},
        {kTrimmers, "Dunmere trimmers", "Execute", {}, WithTrimmerReadBack({B(1, 64)})},
        {kTrimmers, "pre-calibrations", "verify offsets PGA", {}, {Q(28)}},
        {kTrimmers, "pre-calibrations", "recalibrate PGA offset", {}, {B(1, 1), Q(28)}},
        {kTrimmers, "", "Readtrimvalues", {}, WithTrimmerReadBack({})},
        {kTrimmers, "", "Detect devicetype", {}, WithTrimmerReadBack({Q(200, {0x1F, 0x03}), Q(2)})},
    };
    // Some rows above send the opposite of the box: "pDAC LPF", "DDS on" and "4 electrodes"
    // checked give 0, and "ADC source" 0 gives 1. On the cell bus the address is 13 plus the
    // linked value, so linked 2 gives 15. Both "input istat" rows send the same code 85 with the X
    // choice first: for X the state comes first, for Y the linked value does.
    return cases;
}

// Rows that act on the link or the port itself and send no command frame.
const std::set<std::tuple<ServiceTab, std::string, std::string>>& LinkRows() {
    // A row listed here is excused from having an entry in SendCases(). A new control with an
    // action must be added to one of the two lists, or EveryRowOfTheTableHasItsCase fails.
    static const std::set<std::tuple<ServiceTab, std::string, std::string>> rows = {
        {kInterface, "", "test connection"},
        {kInterface, "input lines", "read"},
        {kInterface, "output lines", "DTR"},
        {kInterface, "control firmware", "purge buffer"},
        {kInterface, "driver", "Mirlo pwr"},
        {kInterface, "driver", "driver version"},
        // Each checked in a test of its own: they reboot, leave the firmware or set the date.
        {kInterface, "control firmware", "reboot"},
        {kInterface, "Real Time Clock", "sync time+date with hostpc"},
        {kFiles, "Remote PC", "Read Dir"},
        // Sets the program-wide settle time; checked in a test of its own.
        {kFiles, "stab time in productiontest items", "Apply"},
    };
    return rows;
}

// Fixture with one connected channel and its simulated instrument. Tests run a control through
// Use() and then look at the returned output, at CommandFrames(), or at both. Channels are
// numbered from 1 but the instruments are indexed from 0, so channel 1 talks to instruments[0].
class ServiceControlsTest : public channel_test::ChannelTest {
protected:
    void SetUp() override {
        ChannelTest::SetUp();
        Build(1);
        Connect(1);
        // Drops whatever was sent while connecting. Tests that run a single control and compare
        // the frames straight away rely on this, since they do not clear the list themselves.
        instruments[0]->ClearFrames();
    }

    // The usual targets run on the fixture's clock, which is the one the waiting tests measure.
    // The overload below lets a test supply another clock when the date and time themselves
    // matter.
    ServiceTargets Targets() { return Targets(clock); }
    ServiceTargets Targets(platform::IClock& with) {
        Ttorvane0& channel = channels->GetChannel(1);
        return ServiceTargets{channel.DirectControl(), channel.InstrumentControl(),
                              channel.Despatcher(), with};
    }

    // Runs the row's action; the row must exist.
    ControlOutput Use(ServiceTab tab, const std::string& group, const std::string& control,
                      const ControlInput& input) {
        // Looks the row up in the same table the window's controls come from, so a caption changed
        // there must be changed in the cases too. A row may exist without an action; using such a
        // row counts as a failure just like a missing one.
        const ServiceControlRow* row = FindServiceControl(tab, group, control);
        if (row == nullptr || !row->act) {
            // ADD_FAILURE records the failure without leaving the function, which the fatal ASSERT
            // and FAIL macros could not do here because the function returns a value. The caller
            // gets an empty output, and a loop over many rows carries on with the next one.
            ADD_FAILURE() << "no control " << group << " / " << control;
            return {};
        }
        ServiceTargets targets = Targets();
        return row->act(targets, input);
    }

    // The frames of the command leads the controls send ('B', 'C', 'Q').
    std::vector<HostFrame> CommandFrames() const {
        // Keeps the order of arrival and drops frames with other leads, so link traffic does not
        // disturb the comparisons. The result is a copy: clearing the instrument's list later does
        // not change it.
        std::vector<HostFrame> found;
        for (const HostFrame& f : instruments[0]->Frames())
            if (f.lead == 'B' || f.lead == 'C' || f.lead == 'Q') found.push_back(f);
        return found;
    }
};

TEST_F(ServiceControlsTest, EveryControlSendsItsFrames) {
    for (const Case& c : SendCases()) {
        SCOPED_TRACE(Name(c));
        // The list is cleared for every row, so each comparison sees the frames of its own control
        // alone. Other state of the instrument and the channel carries over from row to row.
        instruments[0]->ClearFrames();
        Use(c.tab, c.group, c.control, c.input);
        // The whole list must match in number, order and content. A mismatch does not stop the
        // loop, so one run reports all the rows that differ.
        EXPECT_THAT(CommandFrames(), ElementsAreArray(c.frames));
    }
}

TEST_F(ServiceControlsTest, EveryRowOfTheTableHasItsCase) {
    // Starts from a copy of the excused rows and adds every row of SendCases(). Controls listed
    // twice cause no trouble in a set.
    std::set<std::tuple<ServiceTab, std::string, std::string>> covered = LinkRows();
    for (const Case& c : SendCases()) covered.insert({c.tab, c.group, c.control});
    for (const ServiceControlRow& row : ServiceControlTable()) {
        // Rows without an action have nothing to send and need no case.
        if (!row.act) continue;
        EXPECT_TRUE(covered.count({row.tab, row.group, row.control}) == 1)
            << ServiceTabCaption(row.tab) << " / " << row.group << " / " << row.control;
    }
    // A second pass over the full table, this time including rows without an action. Two rows with
    // the same tab, group and caption could not be told apart by a lookup that uses just those
    // three.
    std::set<std::tuple<ServiceTab, std::string, std::string>> seen;
    for (const ServiceControlRow& row : ServiceControlTable())
        EXPECT_TRUE(seen.insert({row.tab, row.group, row.control}).second)
            << "two rows for " << row.group << " / " << row.control;
}

TEST_F(ServiceControlsTest, ABadValueSendsNothing) {
    // Each value lies just outside what its control takes, or is no number at all. For the hires
    // pDAC, 4293918720 + 1048576 is 4294967296, one more than 32 bits hold, and -1048577 + 1048576
    // is -1. In the hexadecimal edits "100" is 256 and "1FF" is 511, both too large for a byte.
    // "65535.5" would round to 65536. The LCD text ends in a character of two bytes beyond ASCII.
    const Case cases[] = {
        // The grid's row 5 is no number: rows 1 to 4 are not sent either.
        {kSignals, "sDAC 1", "Set", Edits({"1", "2", "3", "4", "x", "6", "7", "8"}), {}},
        {kSignals, "sDAC 2", "Set", Edits({"1", "2", "3", "4", "5", "6", "7", "65536"}), {}},
        {kSignals, "pDAC", "Set", Edits({"65536"}), {}},
        {kSignals, "pDAC hires", "Set", Edits({"4293918720"}), {}},
        {kSignals, "pDAC hires", "Set", Edits({"-1048577"}), {}},
        {kSignals, "pDAC hires", "Set", Edits({"9223372036854775807"}), {}},
        {kSignals, "mDAC", "Set", Edits({"-1"}), {}},
        {kSignals, "DDS", "Set freq", Edits({"-5"}), {}},
        {kSignals, "DDS", "Set freq", Edits({"1e20"}), {}},
        {kSignals, "Audio", "apply for 2 sec", Edits({"150", "101"}), {}},
        {kSignals, "LCD", "set + write text", Edits({"ab\xC3\xA9"}), {}},
        {kSignals, "qvb 40 TrimDAC", "pDac gain", Edits({"65535.5"}), {}},
        {kMicropc, "set byte", "set", Edits({"300", "100"}), {}},
        {kMicropc, "set byte", "set", Edits({"30G", "01"}), {}},
        {kMicropc, "timer 1", "set", Edits({"abc"}), {}},
        {kMicropc, "Rdriver", "Apply", Edits({"256", "0"}), {}},
        {kFiles, "Standard commands", "Cmd", Edits({"4", "1", "2", "3", "256"}), {}},
        {kInterface, "Com2", "Send char", Edits({""}), {}},
        {kGemmel, "send data to trimdac, in HEX", "Send", Edits({"0C", "00", "1FF"}), {}},
        {kGemmel, "Clamp DAC", "Ch1", Edits({"abc"}), {}},
        {kGemmel, "Channel", "write", Linked(0, 256), {}},
    };
    for (const Case& c : cases) {
        // Several rows use the same control with different values, so the edits are added to the
        // trace to tell them apart.
        SCOPED_TRACE(Name(c) + " " + testing::PrintToString(c.input.edits));
        instruments[0]->ClearFrames();
        // Catches the base class, because bad text and a number out of range are reported with
        // different exception types; the next test checks which is which.
        EXPECT_THROW(Use(c.tab, c.group, c.control, c.input), std::runtime_error);
        // The throw alone is not enough: an action that converted and sent one value at a time
        // would throw as well, but after the instrument had already taken the first part. All
        // input has to be converted before the first frame goes out.
        EXPECT_THAT(CommandFrames(), IsEmpty());
    }
}

TEST_F(ServiceControlsTest, ErrorMessagesNameTheEditAndWhatToType) {
    // Five entries are enough for this grid of eight, since the error has to come from the fifth.
    // The message must quote the text as typed, so the user can find the edit.
    EXPECT_THAT(
        [&] {
            Use(kSignals, "sDAC 1", "Set", Edits({"1", "2", "3", "4", "x"}));
        },
        testing::ThrowsMessage<platform::ConvertError>(testing::HasSubstr("'x'")));
    // Here the full text is compared: the name of the edit, the value, the permitted range and the
    // advice. Rewording the message means changing this line.
    EXPECT_THAT([&] { Use(kSignals, "pDAC", "Set", Edits({"70000"})); },
                testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
                    "\"pDAC\" 70000 is outside 0 to 65535 (type a value that fits)")));
}

TEST_F(ServiceControlsTest, ReadsShowTheReplies) {
    // Stands in for the instrument's answers: it gets the query code and the parameters, fills the
    // eight result bytes and returns a status, where 0 means success.
    instruments[0]->OnQuery = [](std::uint8_t code, std::span<const std::uint8_t> parameters,
                                 std::span<std::uint8_t, 8> result) -> std::uint8_t {
        // Words are low byte first. The answer to 202 ends in 0x02, 0x01, which is 0x0102 = 258.
        // The answer to 16 holds 0x8000 = 32768 and 0x4000 = 16384, shown as 2.5V and 1.25V. The
        // serial number's three words appear as four hexadecimal digits each, so 0xAB, 0x00 reads
        // "00AB". For 28 the word 0xFFFF is shown unsigned, as 65535uV.
        const std::map<int, std::vector<std::uint8_t>> replies = {
            {121, {14, 7, 9}},
            {122, {20, 24, 3, 5}},
            {116, {25}},
            {120, {0xAB, 0x00, 0x34, 0x12, 0xFF, 0xFF}},
            {202, {11, 0, 0x02, 0x01}},
            {16, {0x00, 0x80, 0x00, 0x40}},
            {2, {5}},
            {111, {7}},
            {26, {2, 1}},
            {64, {0x82}},
            {28, {12, 0, 0xFF, 0xFF}},
            {3, {7, 0}},
        };
        // Query 200 reads one byte of memory, so its answer depends on the address in the
        // parameters and cannot come from the table above.
        if (code == 200 && parameters.size() >= 2) {
            // Memory bytes: 799 PLD kind 15 version 3, 797 model 5, 828 extra 2, 798 sync.
            const int address = parameters[0] | parameters[1] << 8;
            // The value 63 is 3 x 16 + 15: the low four bits give kind 15, shown by "Read PLD",
            // and the bits above give version 3, the last field of "Detect devicetype". An address
            // that is not listed reads as 0.
            const std::map<int, std::uint8_t> memory = {{799, 63}, {797, 5}, {828, 2}, {798, 0x15}};
            result[0] = memory.count(address) != 0 ? memory.at(address) : 0;
            return 0;
        }
        if (code == 2) {
            result[0] = 0;  // no ICS board for the detection
        }
        const auto found = replies.find(code);
        if (found != replies.end() && code != 2)
            std::copy(found->second.begin(), found->second.end(), result.begin());
        return 0;
    };
    // One read and the exact texts it must show, in order; a missing or an extra text also fails
    // the comparison.
    struct Read {
        ServiceTab tab;
        std::string group;
        std::string control;
        std::vector<std::string> shown;
    };
    const Read reads[] = {
        {kInterface, "Real Time Clock", "read time", {"14:7:9"}},
        {kInterface, "Real Time Clock", "read date", {"20:24:3:5"}},
        {kInterface, "cpu clock", "read", {"25 MHz"}},
        {kInterface, "serial number", "read", {"00AB.1234.FFFF"}},
        {kInterface, "software", "read", {"11", "258"}},
        {kPga, "ADC result", "Read ADC", {"32768", "16384", "2.5V", "1.25V"}},
        {kIbs, "Booster: Status", "Read", {"7"}},
        {kIbs, "Ostrel interne boosters", "read status", {"20V250mA powered"}},
        {kGemmel, "PLD", "Read PLD", {"15"}},
        {kTrimmers, "pre-calibrations", "verify offsets PGA", {"X = 12uV ; Y = 65535uV"}},
        {kTrimmers, "", "Detect devicetype", {"Torvane Dunmere;5;2;3"}},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.group + " / " + r.control);
        EXPECT_EQ(Use(r.tab, r.group, r.control, {}).shown, r.shown);
    }
    const ControlOutput alarms = Use(kAlarms, "momentary alarmstate", "Read", {});
    // The reply 0x82 has bits 1 and 7 set, so the second and the eighth of the eight items are on.
    // Bit 0 belongs to the first item, the same order in which "enable alarm" builds its mask 130.
    EXPECT_EQ(alarms.items,
              (std::vector<bool>{false, true, false, false, false, false, false, true}));
    const ControlOutput sync = Use(kGemmel, "Test sync signals", "Read", {});
    // The sync byte 0x15 has bits 0, 2 and 4 set, and all three items come out true.
    EXPECT_EQ(sync.items, (std::vector<bool>{true, true, true}));
    // The channel number is returned as the value of the linked control and not as text. It is
    // optional, and an empty one would compare unequal to 7.
    EXPECT_EQ(Use(kGemmel, "Channel", "read", {}).linkedState, 7);
}

TEST_F(ServiceControlsTest, QueryShowsTheReplyInItsEdits) {
    instruments[0]->OnQuery = [](std::uint8_t, std::span<const std::uint8_t>,
                                 std::span<std::uint8_t, 8> result) -> std::uint8_t {
        // Four different values in falling order, so that swapped bytes would show up in the
        // edits.
        result[0] = 9;
        result[1] = 8;
        result[2] = 7;
        result[3] = 6;
        return 0;
    };
    const ControlOutput out =
        Use(kFiles, "Standard commands", "Query", Edits({"4", "1", "2", "3", "4"}));
    // Stops the test if there are no edits, because the next line dereferences the optional.
    ASSERT_TRUE(out.edits.has_value());
    // The four reply bytes replace the four parameters that were typed, and the first edit goes
    // from "4" to "0".
    EXPECT_EQ(*out.edits, (std::vector<std::string>{"0", "9", "8", "7", "6"}));
}

TEST_F(ServiceControlsTest, AFailedReadShowsZeros) {
    instruments[0]->OnQuery = [](std::uint8_t, std::span<const std::uint8_t>,
                                 std::span<std::uint8_t, 8> result) -> std::uint8_t {
        // Fills in a believable value next to the error status. A control that ignored the status
        // would show "14 MHz"; the expected "0 MHz" proves that the bytes of a failed reply are
        // dropped.
        result[0] = 14;
        return 3;  // an error status
    };
    EXPECT_EQ(Use(kInterface, "cpu clock", "read", {}).shown, std::vector<std::string>{"0 MHz"});
}

// Zeros would pass for a serial number: an unanswered serial read says so.
TEST_F(ServiceControlsTest, AFailedSerialReadSaysSo) {
    instruments[0]->OnQuery = [](std::uint8_t, std::span<const std::uint8_t>,
                                 std::span<std::uint8_t, 8>) -> std::uint8_t {
        return 3;  // an error status
    };
    EXPECT_EQ(Use(kInterface, "serial number", "read", {}).shown,
              std::vector<std::string>{"no answer"});
    // The second way to fail: no reply at all instead of a reply with an error status. Both must
    // give the same text.
    instruments[0]->SetSilent(true);
    EXPECT_EQ(Use(kInterface, "serial number", "read", {}).shown,
              std::vector<std::string>{"no answer"});
    // Lifts the silence again, so that anything still sent while the fixture shuts down can be
    // answered.
    instruments[0]->SetSilent(false);
}

TEST_F(ServiceControlsTest, SyncSendsTheComputersTimeAndDate) {
    // A clock of its own with a fixed date makes the expected bytes exact. All the fields differ,
    // so a swapped pair such as day and month would be noticed.
    platform::VirtualClock march(0, platform::EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));
    // The row is called directly and not through Use(), because Use() always takes the fixture's
    // clock.
    ServiceTargets targets = Targets(march);
    FindServiceControl(kInterface, "Real Time Clock", "sync time+date with hostpc")
        ->act(targets, {});
    // The time goes first and the date second. The year is split into century and remainder, 2024
    // becoming 20 and 24, since a parameter is a single byte.
    EXPECT_THAT(CommandFrames(), ElementsAreArray({C(140, 14, 7, 9, 0), C(141, 20, 24, 3, 5)}));
}

TEST_F(ServiceControlsTest, EdgeValuesOfTheComputedBytes) {
    // The ends of the ranges. Volume 100 % gives 255 and 0 % gives 0, and the frequency 1000 is
    // 0x03E8. With all four sync items on the byte is 1 + 2 + 4 = 7, while the first alone gave 1
    // + 8 = 9: bit 3 is set while the fourth item is off. State -1, no choice made, sends nothing
    // and does not throw. The lowest hires pDAC value, -1048576, becomes 0 after the offset is
    // added.
    const Case cases[] = {
        {kSignals, "Audio", "apply for 2 sec", Edits({"150", "100"}), {C(44, 150, 0, 255, 10)}},
        {kSignals, "Audio", "apply for 2 sec", Edits({"1000", "0"}), {C(44, 0xE8, 0x03, 0, 10)}},
        {kGemmel,
         "Apply sync signals",
         "Apply",
         Items({true, true, true, true}),
         {C(200, 0x1E, 0x03, 7)}},
        {kInterface, "cpu clock", "set", State(-1), {}},
        {kInterface, "cpu clock", "set", State(3), {C(118, 25), C(132, 250)}},
        {kPga, "", "ADC source", State(1), {C(30, 0)}},
        {kIbs, "mode", "4 electrodes", State(0), {C(70, 1)}},
        {kSignals, "pDAC hires", "Set", Edits({"-1048576"}), {C(90, 0, 0, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c));
        instruments[0]->ClearFrames();
        Use(c.tab, c.group, c.control, c.input);
        EXPECT_THAT(CommandFrames(), ElementsAreArray(c.frames));
    }
}

TEST_F(ServiceControlsTest, DischargeUnchecksTheClosedLowPass) {
    // The linked value 1 means the low pass is closed. Discharging then also sends C(33, 0), as in
    // the table above, and the returned 0 lets the window's check box follow the instrument.
    const ControlOutput closed = Use(kPga, "gain", "discharge X", Linked(0, 1));
    EXPECT_EQ(closed.linkedState, 0);
    const ControlOutput open = Use(kPga, "gain", "discharge X", Linked(0, 0));
    // With the low pass already open there is nothing to change, and the empty optional leaves the
    // other control alone. That differs from returning 0, which asks for it to be set.
    EXPECT_FALSE(open.linkedState.has_value());
}

TEST_F(ServiceControlsTest, AChannelNumberAbove32767StopsTheRead) {
    instruments[0]->OnQuery = [](std::uint8_t, std::span<const std::uint8_t>,
                                 std::span<std::uint8_t, 8> result) -> std::uint8_t {
        // Low byte first, 0x9C40 is 40000. That is valid as an unsigned word but above 32767, the
        // largest signed 16-bit value, so the read has to throw instead of returning a wrapped
        // negative channel.
        result[0] = 0x40;
        result[1] = 0x9C;  // 40000
        return 0;
    };
    EXPECT_THROW(Use(kGemmel, "Channel", "read", {}), platform::RangeError);
}

TEST_F(ServiceControlsTest, TrimmerRoutinesWaitBeforeTheReadBack) {
    // The time is taken from the clock the controls wait on. Unsigned subtraction keeps the
    // difference right even if the tick count wraps between the two readings.
    const std::uint32_t start = clock.TickCount();
    Use(kTrimmers, "ics50 trimmers", "Execute", {});
    // 2000 ms for the routine, 300 ms before the read-back.
    EXPECT_GE(clock.TickCount() - start, 2300u);
}

}  // namespace

namespace {

TEST_F(ServiceControlsTest, ReadDirShowsTheDirectoryOfTheChosenMask) {
    const std::string listing = "FIRMWARE.EXE\r\nDATA\r\n";
    // The listing is registered under code 210, the code of the query that the control is expected
    // to send.
    instruments[0]->SetExtendedBlock(210, {listing.begin(), listing.end()});
    const ControlOutput out = Use(kFiles, "Remote PC", "Read Dir", State(2));
    // The chosen mask travels as its index, 2, in the first parameter.
    EXPECT_THAT(CommandFrames(), ElementsAreArray({Q(210, {2})}));
    // The listing comes back as one text with its line breaks kept, not as one entry per file.
    EXPECT_EQ(out.shown, std::vector<std::string>{listing});
}

// The settle time the production tests and the settled ADC reads of every channel wait.
TEST_F(ServiceControlsTest, StabTimeApplySetsTheProgramWideSettleTime) {
    // The timings belong to the whole program, so a changed value would slow down or alter later
    // tests in the same run. The scope guard resets them on every way out, including an early
    // return from the ASSERT below.
    const platform::ScopeExit reset([]() noexcept { DirectControlTimings().Reset(); });
    // Hides the Case of the frame tables inside this test; here a row is a typed text and the
    // resulting milliseconds.
    struct Case {
        std::string text;
        std::uint16_t ms;
    };
    // Covers both ends of the 16-bit range and the rounding of halves to the even neighbour: 2.5
    // gives 2 and 3.5 gives 4.
    const Case cases[] = {
        {"1500", 1500}, {"200.0", 200}, {"2.5", 2}, {"3.5", 4}, {"0", 0}, {"65535", 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts each row from the default, so that a value left by the row before cannot pass for
        // the one being applied.
        DirectControlTimings().Reset();
        Use(kFiles, "stab time in productiontest items", "Apply", Edits({c.text}));
        EXPECT_EQ(DirectControlTimings().AdcSettleTime, c.ms);
    }
    // The setting is kept on the host's side, so none of the rows above may have sent a command.
    EXPECT_THAT(CommandFrames(), IsEmpty());

    // A settled read waits what was applied.
    Use(kFiles, "stab time in productiontest items", "Apply", Edits({"1500"}));
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    const std::uint32_t start = clock.TickCount();
    // Must succeed before the elapsed time is looked at, since a read that fails could return
    // early or late for other reasons.
    ASSERT_TRUE(channels->GetChannel(1).DirectControl().ReadAdcSettled(x, y));
    // Only a lower limit is checked, because the read itself may add time to the 1500 ms wait.
    EXPECT_GE(clock.TickCount() - start, 1500u);

    // A value that does not fit leaves the time as it was.
    for (const char* bad : {"65536", "-1", "abc", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Use(kFiles, "stab time in productiontest items", "Apply", Edits({bad})),
                     std::runtime_error);
        // The 1500 comes from the Apply before the settled read, so this loop has to stay after it
        // and without a reset in between.
        EXPECT_EQ(DirectControlTimings().AdcSettleTime, 1500);
    }
    // The message names the edit with its unit, "stab time (ms)", and not the caption of the
    // group.
    EXPECT_THAT(
        [&] { Use(kFiles, "stab time in productiontest items", "Apply", Edits({"70000"})); },
        testing::ThrowsMessage<platform::RangeError>(testing::StrEq(
            "\"stab time (ms)\" 70000 is outside 0 to 65535 (type a value that fits)")));
}

TEST_F(ServiceControlsTest, RebootSendsItsCommand) {
    Use(kInterface, "control firmware", "reboot", {});
    // Guards the call of front() below, which is undefined on an empty list.
    ASSERT_THAT(CommandFrames(), testing::Not(IsEmpty()));
    // Just the first command is compared, so the test leaves open what the control sends after the
    // reboot command itself.
    EXPECT_EQ(CommandFrames().front(), C(143));
}

}  // namespace
