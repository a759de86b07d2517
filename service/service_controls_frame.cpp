// The rows of the "Interface", "Files/ Commands" and "micropc" tabs.

#include <array>
#include <cstdio>

#include "instrument/comdespatcher.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/errors.h"
#include "platform/number_text.h"
#include "service/service_control_rows.h"
#include "service/typed_values.h"

namespace service_rows {

namespace {

// Builds the table of controls for three tabs, where each row joins a caption to the call it
// stands for and to a handler. Building the table calls no instrument; a handler runs later with
// the targets and the control's current input, and returns a ControlOutput. Handlers and rows are
// tied by position: EditText(in, 0) reads the first entry of edits, the first text in Shown goes
// with the first name in shows, and in.state follows the order of items. A row can also read
// another control through linked, which repeats that control's caption.
constexpr ServiceTab kInterface = ServiceTab::Interface;
constexpr ServiceTab kFiles = ServiceTab::FilesCommands;
constexpr ServiceTab kMicropc = ServiceTab::Micropc;

// Writes a fixed number of upper-case digits, padded with zeros on the left. Higher digits that
// don't fit are dropped: Hex(0x300, 4) gives "0300", while Hex(0x12345, 4) gives "2345". The count
// must not be negative, because it is cast to an unsigned size.
std::string Hex(std::uint32_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills from the right, since the lowest four bits are the last digit. The shift sits in the
    // loop step, so it runs after the current digit has been stored.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

// The 64-bit parameter takes bytes, words and unsigned 32-bit counts without change, so a byte
// prints as a number and not as a character, and a disk size above 2^31 stays positive.
std::string Dec(std::int64_t value) { return platform::IntToStr(value); }

// Each block sets up a row, fills in the extra fields its handler relies on, then moves it into
// the table. After the move the local row must not be used, so shows, items, edits and linked are
// set first.
void AddInterfaceRows(Rows& rows) {
    // The letter and number are both zero here, as on the other rows of this tab that go through
    // t.link and not through t.direct.
    ServiceControlRow test =
        Row(kInterface, "", "test connection", ControlKind::Button, "Tdespatch.TestConnection", 0,
            0, [](ServiceTargets& t, const ControlInput&) {
                return Shown({t.link.TestConnection() ? "Connection OK" : "No connection"});
            });
    test.shows = {"connection"};
    rows.push_back(std::move(test));

    ServiceControlRow time = Row(kInterface, "Real Time Clock", "read time", ControlKind::Button,
                                 "TQVBdirectcontrol.ReadClockTime", 'Q', 121,
                                 [](ServiceTargets& t, const ControlInput&) {
                                     // The parts start at zero and are filled by reference, so a
                                     // call that leaves them untouched shows 0:0:0. They are
                                     // printed without padding: five past nine and three seconds
                                     // reads "9:5:3".
                                     std::uint8_t h = 0, m = 0, s = 0;
                                     t.direct.ReadClockTime(h, m, s);
                                     return Shown({Dec(h) + ":" + Dec(m) + ":" + Dec(s)});
                                 });
    time.shows = {"time"};
    rows.push_back(std::move(time));

    ServiceControlRow date = Row(
        kInterface, "Real Time Clock", "read date", ControlKind::Button,
        "TQVBdirectcontrol.ReadClockDate", 'Q', 122, [](ServiceTargets& t, const ControlInput&) {
            // The four bytes are shown in array order, joined by colons and unpadded. The empty
            // braces zero them before the call.
            std::array<std::uint8_t, 4> d{};
            t.direct.ReadClockDate(d);
            return Shown({Dec(d[0]) + ":" + Dec(d[1]) + ":" + Dec(d[2]) + ":" + Dec(d[3])});
        });
    date.shows = {"date"};
    rows.push_back(std::move(date));

    rows.push_back(
        Row(kInterface, "Real Time Clock", "sync time+date with hostpc", ControlKind::Button,
            "TQVBdirectcontrol.SetClockTime", 'C', 140, [](ServiceTargets& t, const ControlInput&) {
                // The PC clock is read once and both commands use that reading. Two readings could
                // fall on either side of midnight and leave the instrument with the new time and
                // the old date.
                const platform::DateTimeParts now = platform::DecodeDateTime(t.clock.Now());
                t.direct.SetClockTime(static_cast<std::uint8_t>(now.hour),
                                      static_cast<std::uint8_t>(now.minute),
                                      static_cast<std::uint8_t>(now.second));
                // A year doesn't fit in one byte, so it goes as century and remainder: 2024 is
                // sent as 20 and 24. This second command is part of the same button, although the
                // row names just SetClockTime.
                t.direct.SetClockDate(static_cast<std::uint8_t>(now.year / 100),
                                      static_cast<std::uint8_t>(now.year % 100),
                                      static_cast<std::uint8_t>(now.month),
                                      static_cast<std::uint8_t>(now.day));
                return ControlOutput{};
            }));

    ServiceControlRow cpuRead =
        Row(kInterface, "cpu clock", "read", ControlKind::Button, "TQVBdirectcontrol.ReadCpuClock",
            'Q', 116, [](ServiceTargets& t, const ControlInput&) {
                return Shown({Dec(t.direct.ReadCpuClock()) + " MHz"});
            });
    cpuRead.shows = {"clock"};
    rows.push_back(std::move(cpuRead));

    ServiceControlRow cpuSet =
        Row(kInterface, "cpu clock", "set", ControlKind::Button, "TQVBdirectcontrol.SetCpuClock",
            'C', 118, [](ServiceTargets& t, const ControlInput& in) {
                // Runs parallel to the items of this row: the choice at position 2, "20 MHz",
                // sends 20. The value sent is the frequency itself, not the index, so a change to
                // one list needs the same change in the other.
                static constexpr std::array<std::uint8_t, 4> kMhz = {4, 8, 20, 25};
                // A negative state means that nothing is chosen, and then no command goes out. The
                // upper limit keeps the index inside kMhz and must follow its size.
                if (in.state >= 0 && in.state < 4)
                    t.direct.SetCpuClock(kMhz[static_cast<std::size_t>(in.state)]);
                return ControlOutput{};
            });
    cpuSet.items = {"4 MHz", "8 MHz", "20 MHz", "25 MHz"};
    // Begins without a choice, so pressing "set" before picking a frequency falls through the
    // guard in the handler and leaves the clock alone.
    cpuSet.start = -1;
    rows.push_back(std::move(cpuSet));

    ServiceControlRow serial = Row(
        kInterface, "serial number", "read", ControlKind::Button,
        "TQVBdirectcontrol.ReadSerialNumber", 'Q', 120, [](ServiceTargets& t, const ControlInput&) {
            std::array<std::uint16_t, 3> w{};
            // The result is checked before the words are used; otherwise a failed read would show
            // up as the serial number 0000.0000.0000.
            if (!t.direct.ReadSerialNumber(w)) return Shown({"no answer"});
            // Each word takes four digits, so the groups keep their width: 0x12, 0xAB and 1 read
            // "0012.00AB.0001".
            return Shown({Hex(w[0], 4) + "." + Hex(w[1], 4) + "." + Hex(w[2], 4)});
        });
    serial.shows = {"serial number"};
    rows.push_back(std::move(serial));

    // One button runs three queries and joins their answers into one text of six lines. The row
    // carries the name and number of the first query, ReadDiskSpace.
    ServiceControlRow resources = Row(
        kInterface, "resources", "read resources", ControlKind::Button,
        "TQVBdirectcontrol.ReadDiskSpace", 'Q', 123, [](ServiceTargets& t, const ControlInput&) {
            std::uint32_t a = 0, b = 0;
            std::string text;
            t.direct.ReadDiskSpace(a, b);
            text += "disksize = " + Dec(a) + "\ndiskfree = " + Dec(b);
            // The same two variables serve all three queries. Clearing them in between keeps a
            // query that fills nothing from showing the previous pair under its own labels.
            a = b = 0;
            t.direct.ReadMemoryInfo(a, b);
            text += "\nmemavail = " + Dec(a) + "\nmaxavail = " + Dec(b);
            a = b = 0;
            t.direct.ReadHeapInfo(a, b);
            // The heap values are printed as eight hexadecimal digits with a trailing h, unlike
            // the decimal sizes above.
            text += "\nheap end = " + Hex(a, 8) + "h\nheap ptr = " + Hex(b, 8) + "h";
            return Shown({text});
        });
    resources.shows = {"resources"};
    rows.push_back(std::move(resources));

    ServiceControlRow software = Row(kInterface, "software", "read", ControlKind::Button,
                                     "TQVBdirectcontrol.ReadSoftwareVersion", 'Q', 202,
                                     [](ServiceTargets& t, const ControlInput&) {
                                         std::uint16_t version = 0, program = 0;
                                         t.direct.ReadSoftwareVersion(version, program);
                                         // Two texts for the two names in shows; the version comes
                                         // first in both places.
                                         return Shown({Dec(version), Dec(program)});
                                     });
    software.shows = {"software vs", "program Id"};
    rows.push_back(std::move(software));

    ServiceControlRow lines =
        Row(kInterface, "input lines", "read", ControlKind::Button, "Tdespatch.GetModemLines", 0, 0,
            [](ServiceTargets& t, const ControlInput&) {
                bool cts = false, dsr = false;
                t.link.GetModemLines(cts, dsr);
                // Each line is shown as 1 or 0, CTS before DSR to match shows.
                return Shown({cts ? "1" : "0", dsr ? "1" : "0"});
            });
    lines.shows = {"CTS", "DSR"};
    rows.push_back(std::move(lines));

    rows.push_back(Row(kInterface, "output lines", "DTR", ControlKind::Check,
                       "Tdespatch.SetAbortLine", 0, 0,
                       [](ServiceTargets& t, const ControlInput& in) {
                           // The box state is passed on without inversion, unlike "Mirlo pwr"
                           // further down. The empty output leaves nothing to show.
                           t.link.SetAbortLine(Flag(in));
                           return ControlOutput{};
                       }));
    rows.push_back(Row(kInterface, "control firmware", "purge buffer", ControlKind::Button,
                       "Tdespatch.FlushInput", 0, 0, [](ServiceTargets& t, const ControlInput&) {
                           t.link.FlushInput();
                           return ControlOutput{};
                       }));
    // Needs no handler of its own: DirectButton is given the member function to call, along with
    // its name and number. These have to be kept in step by hand, as the name is plain text.
    rows.push_back(DirectButton(kInterface, "control firmware", "reboot", "Reboot", 143,
                                &TQVBdirectcontrol::Reboot));
    rows.push_back(DirectButton(kInterface, "control firmware", "set idle", "SetIdle", 144,
                                &TQVBdirectcontrol::SetIdle));

    ServiceControlRow com2 =
        Row(kInterface, "Com2", "Send char", ControlKind::Button, "TQVBdirectcontrol.SendCom2Char",
            'C', 190, [](ServiceTargets& t, const ControlInput& in) {
                const std::string& text = EditText(in, 0);
                // An empty string would yield the terminating zero as its first character, and
                // that byte would be sent. Throwing here stops the handler before the send.
                if (text.empty())
                    throw platform::ConvertError("\"Com2\" is empty (type the character to send)");
                // One press sends one character: typing "AB" sends the code of A, 65, and ignores
                // the rest.
                t.direct.SendCom2Char(static_cast<std::uint8_t>(text[0]));
                return ControlOutput{};
            });
    com2.edits = {{"Com2", "", true}};
    rows.push_back(std::move(com2));

    rows.push_back(DirectFlag(kInterface, "control firmware", "Disable idlesample",
                              "SetIdleSampling", 52, &TQVBdirectcontrol::SetIdleSampling, true));

    ServiceControlRow baud =
        Row(kInterface, "Baudrate", "Set Baudrate", ControlKind::Button,
            "TQVBdirectcontrol.SetBaudRate", 'C', 3, [](ServiceTargets& t, const ControlInput& in) {
                // What goes out is the position in items, not the rate: "115200" is sent as 2. The
                // order of the list is therefore part of the command, and new rates can't be
                // sorted in. Without a choice nothing is sent.
                if (in.state >= 0) t.direct.SetBaudRate(Index(in));
                return ControlOutput{};
            });
    baud.items = {"9600", "57600", "115200", "111607", "260417", "390625", "781250"};
    // Position 2 is "115200", so that rate is preselected.
    baud.start = 2;
    rows.push_back(std::move(baud));

    // A holder has no call of its own; it keeps a state for another row. Checking this box changes
    // nothing on the instrument until "Toggle screensaver" is pressed.
    rows.push_back(Holder(kInterface, "control firmware", "screensaver", ControlKind::Check));
    ServiceControlRow saver = Row(kInterface, "control firmware", "Toggle screensaver",
                                  ControlKind::Button, "TQVBdirectcontrol.SetScreensaver", 'C', 148,
                                  [](ServiceTargets& t, const ControlInput& in) {
                                      // Sends the state of the linked box, not the opposite of the
                                      // last one sent, whatever the caption suggests. A linked
                                      // value other than zero counts as on.
                                      t.direct.SetScreensaver(in.linked != 0);
                                      return ControlOutput{};
                                  });
    // Has to repeat the holder's caption letter for letter, since that text is the link between
    // the two rows.
    saver.linked = "screensaver";
    rows.push_back(std::move(saver));

    ServiceControlRow mirlo =
        Row(kInterface, "driver", "Mirlo pwr", ControlKind::Check, "Tkxs_usbport.SetCbusPins", 0, 0,
            [](ServiceTargets& t, const ControlInput& in) {
                // Inverted: a checked box passes false to SetCbusPins and an unchecked one passes
                // true.
                t.link.Port().SetCbusPins(!Flag(in));
                return ControlOutput{};
            });
    // Starts checked, which in this row stands for false at the port.
    mirlo.start = 1;
    rows.push_back(std::move(mirlo));

    ServiceControlRow driver =
        Row(kInterface, "driver", "driver version", ControlKind::Button,
            "Tkxs_usbport.GetDriverVersion", 0, 0, [](ServiceTargets& t, const ControlInput&) {
                return Shown({Dec(t.link.Port().GetDriverVersion())});
            });
    driver.shows = {"version"};
    rows.push_back(std::move(driver));
}

void AddFilesRows(Rows& rows) {
    ServiceControlRow dir =
        Row(kFiles, "Remote PC", "Read Dir", ControlKind::Button, "TQVBdirectcontrol.ReadDirectory",
            'Q', 210, [](ServiceTargets& t, const ControlInput& in) {
                std::string text;
                // The remote side receives the index of the mask, not its text: "C:\system\*.*"
                // goes out as 3. With nothing chosen no query is made and the empty text is what
                // gets shown.
                if (in.state >= 0) t.direct.ReadDirectory(Index(in), text);
                return Shown({text});
            });
    dir.items = {"*.*", "C:\\*.*", "C:\\data\\*.*", "C:\\system\\*.*", "A:\\*.*", "B:\\*.*"};
    dir.shows = {"Remote PC"};
    rows.push_back(std::move(dir));

    const std::vector<EditField> fiveBytes = {
        {"code", "0"}, {"b1", "12"}, {"b2", "0"}, {"b3", "0"}, {"b4", "0"}};
    // The number is -1 because no fixed command belongs to this button; the command code is typed
    // into the first edit.
    ServiceControlRow cmd =
        Row(kFiles, "Standard commands", "Cmd", ControlKind::Button, "Tdespatch.SendCommand", 'C',
            -1, [](ServiceTargets& t, const ControlInput& in) {
                std::array<std::uint8_t, 5> bytes{};
                static constexpr const char* kNames[] = {"code", "b1", "b2", "b3", "b4"};
                // The names follow the order of edits, so the name passed with a text is that of
                // its own field. All five are parsed before the send, so a text that makes
                // ParseByte throw stops the whole command.
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = ParseByte(EditText(in, i), kNames[i]);
                t.link.SendCommand(bytes);
                return ControlOutput{};
            });
    cmd.edits = fiveBytes;
    rows.push_back(std::move(cmd));

    ServiceControlRow query =
        Row(kFiles, "Standard commands", "Query", ControlKind::Button, "Tdespatch.SendQuery", 'Q',
            -1, [](ServiceTargets& t, const ControlInput& in) {
                // The frame has nine bytes, of which the typed code and four data bytes fill the
                // first five. The other four stay zero.
                std::array<std::uint8_t, 9> bytes{};
                static constexpr const char* kNames[] = {"code", "d1", "d2", "d3", "d4"};
                for (std::size_t i = 0; i < 5; ++i)
                    bytes[i] = ParseByte(EditText(in, i), kNames[i]);
                // The link copies the answer into the frame only when it came.
                std::array<std::uint8_t, 9> answer = bytes;
                // Without an answer the frame still holds the typed bytes. Clearing it keeps them
                // from being read as a reply.
                if (!t.link.SendQuery(answer)) answer = {};
                // Done after the clearing, so the status survives a failed query. If the status is
                // 7 and no answer came, the five fields read 7, 0, 0, 0, 0.
                answer[0] = t.link.LastStatus();
                ControlOutput out;
                // The optional must hold a vector before anything is pushed through it. Filling
                // edits writes the result back into the input fields, so the first one then shows
                // the status in place of the typed code.
                out.edits = std::vector<std::string>{};
                for (std::size_t i = 0; i < 5; ++i) out.edits->push_back(Dec(answer[i]));
                return out;
            });
    query.edits = {{"code", "0"}, {"d1", "12"}, {"d2", "0"}, {"d3", "0"}, {"d4", "0"}};
    rows.push_back(std::move(query));

    rows.push_back(DirectButton(kFiles, "", "quit firmware", "QuitFirmware", 255,
                                &TQVBdirectcontrol::QuitFirmware));

    // Sends nothing: sets how long every channel's settled and averaged ADC reads wait, here
    // and in the production tests.
    ServiceControlRow settle = Row(
        kFiles, "stab time in productiontest items", "Apply", ControlKind::Button,
        "DirectControlTimings().AdcSettleTime", 0, 0, [](ServiceTargets&, const ControlInput& in) {
            // Writes to a setting outside the row, so the new wait holds until it is set again.
            // The typed text may have decimals and is rounded to a whole word: "200.0" becomes
            // 200.
            DirectControlTimings().AdcSettleTime =
                RoundedWord(Number(EditText(in, 0), "stab time (ms)"), "stab time (ms)");
            return ControlOutput{};
        });
    settle.edits = {{"stab time (ms)", "200.0"}};
    rows.push_back(std::move(settle));
}

// (port, bit) of the port-bit rows.
struct PortBit {
    // Points to a string literal, which lives as long as the program, so the copies that handlers
    // keep of this struct stay valid.
    const char* caption;
    // Port and bit repeat the numbers in the caption: "p3.5 = digin 2" is port 3, bit 5. Nothing
    // derives one from the other, so they have to be changed together.
    std::uint8_t port;
    std::uint8_t bit;
};

// The port rows come from two tables, written outputs first and then read inputs; the rest are
// single rows. Most numbers typed on this tab's memory and SPI rows are hexadecimal, while the
// timer value and the test fields are not.
void AddMicropcRows(Rows& rows) {
    static constexpr PortBit kOutputs[] = {{"p1.2= spi CLK", 1, 2},
                                           {"p1.3 = busy", 1, 3},
                                           {"p1.4 =spi DO", 1, 4},
                                           {"p3.1 = SOC", 3, 1}};
    // The handler copies p, because it runs long after the loop has moved on to the next entry.
    for (const PortBit& p : kOutputs)
        rows.push_back(Row(kMicropc, "outputs", p.caption, ControlKind::Check,
                           "TQVBdirectcontrol.SetPortBit", 'C', 201,
                           [p](ServiceTargets& t, const ControlInput& in) {
                               t.direct.SetPortBit(p.port, p.bit, Flag(in) ? 1 : 0);
                               return ControlOutput{};
                           }));
    static constexpr PortBit kInputs[] = {{"p1.0= ADC busy", 1, 0},
                                          {"p3.0= digin 1", 3, 0},
                                          {"p3.2 = IBS ovl", 3, 2},
                                          {"p3.3 = Atn host", 3, 3},
                                          {"p3.5 = digin 2", 3, 5}};
    // Every input gets a group and a result named after its caption, with its own button. One
    // press therefore reads one bit, and the results of the other inputs stay as they were.
    for (const PortBit& p : kInputs) {
        ServiceControlRow row =
            Row(kMicropc, p.caption, "read", ControlKind::Button, "TQVBdirectcontrol.ReadPortBit",
                'Q', 201, [p](ServiceTargets& t, const ControlInput&) {
                    return Shown({t.direct.ReadPortBit(p.port, p.bit) ? "1" : "0"});
                });
        row.shows = {p.caption};
        rows.push_back(std::move(row));
    }
    ServiceControlRow ics =
        Row(kMicropc, "ICS = CTS1", "read", ControlKind::Button, "TQVBdirectcontrol.ReadIcsInput",
            'Q', 2, [](ServiceTargets& t, const ControlInput&) {
                // ReadIcsInput returns a number; whatever isn't zero is shown as 1.
                return Shown({t.direct.ReadIcsInput() != 0 ? "1" : "0"});
            });
    ics.shows = {"ICS = CTS1"};
    rows.push_back(std::move(ics));

    ServiceControlRow setByte =
        Row(kMicropc, "set byte", "set", ControlKind::Button, "TQVBdirectcontrol.WriteMemoryByte",
            'C', 200, [](ServiceTargets& t, const ControlInput& in) {
                // Both texts are read as hexadecimal, so the preset "300" is address 0x300, not
                // 300. They are parsed before the write, so a bad value can't leave a write half
                // prepared.
                const std::uint16_t address = ParseHexWord(EditText(in, 0), "address");
                const std::uint8_t value = ParseHexByte(EditText(in, 1), "value");
                t.direct.WriteMemoryByte(address, value);
                return ControlOutput{};
            });
    setByte.edits = {{"address", "300"}, {"value", "01"}};
    rows.push_back(std::move(setByte));

    ServiceControlRow readByte =
        Row(kMicropc, "read byte", "read", ControlKind::Button, "TQVBdirectcontrol.ReadMemoryByte",
            'Q', 200, [](ServiceTargets& t, const ControlInput& in) {
                const std::uint16_t address = ParseHexWord(EditText(in, 0), "address");
                // Two digits show a full byte with its leading zero: ten reads "0A". The address
                // comes from this row's own edit, not from the one under "set byte".
                return Shown({Hex(t.direct.ReadMemoryByte(address), 2)});
            });
    readByte.edits = {{"address", "300"}};
    readByte.shows = {"value"};
    rows.push_back(std::move(readByte));

    ServiceControlRow spiByte = Row(
        kMicropc, "spi", "transferbyte", ControlKind::Button, "TQVBdirectcontrol.SpiTransferByte",
        'C', 130, [](ServiceTargets& t, const ControlInput& in) {
            t.direct.SpiTransferByte(ParseHexByte(EditText(in, 0), "spi"));
            return ControlOutput{};
        });
    spiByte.edits = {{"spi", "55"}};
    rows.push_back(std::move(spiByte));
    ServiceControlRow spiWord = Row(
        kMicropc, "spi", "transfer word", ControlKind::Button, "TQVBdirectcontrol.SpiTransferWord",
        'C', 131, [](ServiceTargets& t, const ControlInput& in) {
            // The same preset "55" is parsed as a word here, so 0x0055 goes out, where the byte
            // row sends 0x55.
            t.direct.SpiTransferWord(ParseHexWord(EditText(in, 0), "spi"));
            return ControlOutput{};
        });
    spiWord.edits = {{"spi", "55"}};
    rows.push_back(std::move(spiWord));

    rows.push_back(DirectFlag(kMicropc, "", "fast pif mode", "SetFastPifMode", 117,
                              &TQVBdirectcontrol::SetFastPifMode));
    rows.push_back(Row(kMicropc, "timer 1", "clk extern", ControlKind::Check,
                       "TQVBdirectcontrol.SetTimerInternalClock", 'C', 136,
                       [](ServiceTargets& t, const ControlInput& in) {
                           // The caption speaks of an external clock and the call of an internal
                           // one, so the state is inverted: checked sends false. The first
                           // argument, 1, is the timer these rows work on.
                           t.direct.SetTimerInternalClock(1, !Flag(in));
                           return ControlOutput{};
                       }));
    rows.push_back(DirectFlag(kMicropc, "timer 1", "out extern", "SetTimerOutputExternal", 137,
                              &TQVBdirectcontrol::SetTimerOutputExternal));
    rows.push_back(Row(kMicropc, "timer 1", "gate", ControlKind::Check,
                       "TQVBdirectcontrol.SetTimerGate", 'C', 135,
                       [](ServiceTargets& t, const ControlInput& in) {
                           t.direct.SetTimerGate(1, Flag(in) ? 1 : 0);
                           return ControlOutput{};
                       }));
    ServiceControlRow mode =
        Row(kMicropc, "timer 1", "mode", ControlKind::UpDown, "TQVBdirectcontrol.SetTimerMode", 'C',
            134, [](ServiceTargets& t, const ControlInput& in) {
                // The mode is sent without a check for a missing choice, unlike the list rows; low
                // and high hold the control between 0 and 5, and it starts at 3.
                t.direct.SetTimerMode(1, Index(in));
                return ControlOutput{};
            });
    mode.low = 0;
    mode.high = 5;
    mode.start = 3;
    rows.push_back(std::move(mode));
    ServiceControlRow value =
        Row(kMicropc, "timer 1", "set", ControlKind::Button, "TQVBdirectcontrol.SetTimerValue", 'C',
            133, [](ServiceTargets& t, const ControlInput& in) {
                // Goes through ParseWord, not the hexadecimal parser of the memory rows, so the
                // preset "80" means eighty.
                t.direct.SetTimerValue(1, ParseWord(EditText(in, 0), "value"));
                return ControlOutput{};
            });
    value.edits = {{"value", "80"}};
    rows.push_back(std::move(value));

    ServiceControlRow profile = Row(kMicropc, "firmware test", "Profile test", ControlKind::Button,
                                    "Tinstrumentcontrol.RunFirmwareTest", 'B', 95,
                                    [](ServiceTargets& t, const ControlInput& in) {
                                        // The repeat count is parsed before the choice is looked
                                        // at, so a wrong count is reported even when no test is
                                        // chosen. The preset "10.0" gives 10.
                                        const std::uint16_t repeat = RoundedWord(
                                            Number(EditText(in, 0), "repeat"), "repeat");
                                        // The position in items is the test number: "R*R" is 0 and
                                        // "R=R+L" is 11. Reordering the list would start other
                                        // tests.
                                        if (in.state >= 0)
                                            t.instrument.RunFirmwareTest(Index(in), repeat);
                                        return ControlOutput{};
                                    });
    profile.items = {"R*R",   "R+R",   "R+R*R",   "i*i",     "i+i",   "i+i*i",
                     "L=L*i", "L=i*L", "R=R+R*L", "R=R+L*i", "R=R+i", "R=R+L"};
    profile.edits = {{"repeat", "10.0"}};
    profile.start = 0;
    rows.push_back(std::move(profile));
    // Two tests with fixed numbers, 20 and 22, beyond the range of the list above. The pair types
    // are spelled out so that both elements of the braced list have the same type and the numbers
    // are words.
    for (const auto& [caption, test] : {std::pair<const char*, std::uint16_t>{"ovehead", 20},
                                        std::pair<const char*, std::uint16_t>{"fourtest", 22}}) {
        ServiceControlRow row =
            Row(kMicropc, "firmware test", caption, ControlKind::Button,
                "Tinstrumentcontrol.RunFirmwareTest", 'B', 95,
                [test = test](ServiceTargets& t, const ControlInput& in) {
                    t.instrument.RunFirmwareTest(
                        test, RoundedWord(Number(EditText(in, 0), "repeat"), "repeat"));
                    return ControlOutput{};
                });
        row.edits = {{"repeat", "10.0"}};
        rows.push_back(std::move(row));
    }

    // Holds the level for "Apply" below; checking it sends nothing by itself.
    rows.push_back(Holder(kMicropc, "Rdriver", "bit", ControlKind::Check));
    ServiceControlRow driver = Row(
        kMicropc, "Rdriver", "Apply", ControlKind::Button, "Tinstrumentcontrol.SetRelayDriverBit",
        'B', 145, [](ServiceTargets& t, const ControlInput& in) {
            const std::uint8_t reg = RoundedByte(Number(EditText(in, 0), "regnr"), "regnr");
            const std::uint8_t bit = RoundedByte(Number(EditText(in, 1), "bitnr"), "bitnr");
            // Register and bit number come from this row's edits, the level from the linked box.
            // All three go out in one call, so the box takes effect when "Apply" is pressed.
            t.instrument.SetRelayDriverBit(reg, bit, in.linked != 0);
            return ControlOutput{};
        });
    driver.edits = {{"regnr", "0"}, {"bitnr", "0"}};
    driver.linked = "bit";
    rows.push_back(std::move(driver));
}

}  // namespace

// The one function here that other files can call. It appends to whatever the table already holds,
// and the order of the three calls is the order of the rows.
void AddFrameTabRows(Rows& rows) {
    AddInterfaceRows(rows);
    AddFilesRows(rows);
    AddMicropcRows(rows);
}

}  // namespace service_rows
