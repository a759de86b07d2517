/*
 * Performs remote commands by table lookup: DispatchCommand finds the row for a code, shows its
 * page and runs its function with a Call that bundles host, record and code. The function takes
 * its arguments from the record, checks them with helpers that throw RemoteRangeError, calls the
 * host and writes answers into the same record. Apart from the result word, fields a command does
 * not write keep what the client sent, which is also how a missing reading shows.
 */
#include "remote/command_dispatcher.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/number_text.h"
#include "platform/scope_exit.h"
#include "platform/text_encoding.h"
#include "remote/command_codes.h"
#include "remote/command_host.h"
#include "remote/command_message_sink.h"
#include "remote/command_record.h"

namespace remote {

namespace {

// The largest magnitude of a current reading that is believed; beyond it the answer is 0.
constexpr double kCurrentLimitA = 10.0;
// Codes run upwards from -2.048 V in steps of 1/16000 V (62.5 microvolts): code 0 is -2.048 V,
// 32768 is 0 V and 65535 is 2.0479375 V.
constexpr double kOffsetZeroV = 2.048;  // offset code 0
constexpr double kOffsetCodesPerV = 16000.0;
constexpr int kElectrodes = 32;
constexpr double kIntervalUnitsPerS = 100000.0;  // the instrument counts 10 us
constexpr double kShortestInterval = 1;
constexpr double kLongestInterval = 50000;
constexpr double kAdcVoltsPerCode = 5.0 / 65535.0;

struct Call {
    ICommandHost& host;
    RecordView record;
    std::uint16_t code;
};

// A record value the command cannot take; nothing was sent.
class RemoteRangeError : public platform::RangeError {
public:
    // Command 103 with range 300 gives "Remote command 103: current range 300 is outside 0..255;
    // nothing was done." The last words hold only if the check throws before the first host call.
    RemoteRangeError(const Call& call, const std::string& what, const std::string& value,
                     const std::string& range)
        : platform::RangeError("Remote command " + platform::IntToStr(call.code) + ": " + what +
                               " " + value + " is outside " + range + "; nothing was done.") {}
};

std::string NumberText(double v) {
    return std::isfinite(v) ? platform::FloatToStr(v) : (std::isnan(v) ? "NaN" : "infinite");
}

// A whole number in lo..hi from a float field (ties to even).
int WholeIn(const Call& call, double v, const char* what, int lo, int hi) {
    // Rounding comes before the range check: with 0..32, 32.5 becomes 32 and passes, 32.6 becomes
    // 33 and is refused. The message still shows the unrounded value.
    const double whole = std::isfinite(v) ? std::nearbyint(v) : v;
    // Written as a negation so that NaN, which fails both comparisons, is refused; the cast below
    // then stays within int.
    if (!(whole >= lo && whole <= hi))
        throw RemoteRangeError(call, what, NumberText(v),
                               platform::IntToStr(lo) + ".." + platform::IntToStr(hi));
    return static_cast<int>(whole);
}

int IntegerIn(const Call& call, const char* what, int lo, int hi) {
    const std::int32_t v = call.record.Get(record::kInteger);
    if (v < lo || v > hi)
        throw RemoteRangeError(call, what, platform::IntToStr(v),
                               platform::IntToStr(lo) + ".." + platform::IntToStr(hi));
    return v;
}

double Finite(const Call& call, double v, const char* what) {
    if (!std::isfinite(v)) throw RemoteRangeError(call, what, NumberText(v), "the finite numbers");
    return v;
}

double Value(const Call& call, const char* what) {
    return Finite(call, call.record.Get(record::kValue), what);
}

std::uint16_t OffsetCode(const Call& call, double volts) {
    // Rounded first, then checked: 1 V gives 3.048 * 16000 = 48768, while 2.048 V gives 65536, one
    // beyond the 16-bit code, and is refused rather than wrapped to 0.
    const double code =
        std::nearbyint((kOffsetZeroV + Finite(call, volts, "offset")) * kOffsetCodesPerV);
    if (!(code >= 0 && code <= 65535))
        throw RemoteRangeError(call, "offset", NumberText(volts), "-2.048..2.0479 V");
    return static_cast<std::uint16_t>(code);
}

std::string RecordText(const Call& call, TextField field) {
    std::string text = call.record.Text(field);
    // A lone byte 0xE9 is not valid UTF-8 and is read as the Windows-1252 é; plain ASCII is the
    // same in both.
    return platform::IsValidUtf8(text) ? text : platform::Cp1252ToUtf8(text);
}

// An absolute path, or none.
std::optional<std::filesystem::path> AbsolutePath(const Call& call) {
    std::filesystem::path path = RecordText(call, record::kPath);
    if (path.empty() || !path.is_absolute()) return std::nullopt;
    return path;
}

std::filesystem::path RequireAbsolutePath(const Call& call) {
    if (auto path = AbsolutePath(call)) return *path;
    throw RemoteRangeError(call, "path", "'" + RecordText(call, record::kPath) + "'",
                           "the absolute paths (give the whole path from /)");
}

// Points count from 1, so the last valid point equals the count. Point 0 gets its fixed values
// only once the result is known to exist.
void AnswerPoint(const Call& call, std::uint16_t result) {
    const std::uint16_t point = call.record.Get(record::kPoint);
    const std::optional<std::size_t> count = call.host.ResultPointCount(result);
    if (!count || point > *count) return;  // the client keeps what it sent
    // Row 0 answers as the data lists answer rows below 1.
    const ResultPoint p =
        point == 0 ? ResultPoint{1e-12, 1e-12, 1e-12} : call.host.PointOfResult(result, point);
    call.record.Set(record::kX, p.x);
    call.record.Set(record::kY, p.y);
    call.record.Set(record::kZ, p.z);
}

void AnswerPresent(const Call& call, double PresentValues::*field, bool limitCurrent) {
    const std::optional<PresentValues> values = call.host.ReadPresentValues();
    if (!values) return;
    double v = (*values).*field;
    // Exactly 10 A still passes, while -12 A is answered as 0. Of the present values, only
    // GetCurrent asks for this limit.
    if (limitCurrent && std::fabs(v) > kCurrentLimitA) v = 0;
    call.record.Set(record::kValue, v);
}

void ReadTrace(const Call& call, TraceSignal signal) {
    const int count = WholeIn(call, call.record.Get(record::kNumber), "sample count", 0,
                              static_cast<int>(record::kArrayLength));
    const double seconds = Finite(call, call.record.Get(record::kInterval), "interval");
    // An interval out of range is pulled in rather than refused: 0.001 s is 100 units, 0 or a
    // negative time becomes 1, and 1 s (100000 units) becomes 50000, half a second. The result
    // fits 16 bits.
    const double units = std::clamp(std::nearbyint(seconds * kIntervalUnitsPerS), kShortestInterval,
                                    kLongestInterval);
    std::array<double, record::kArrayLength> values{};
    // Filled from the record so that a sample the host leaves unwritten goes back to the client as
    // it came.
    for (int i = 0; i < count; ++i) values[i] = call.record.ArrayAt(i);
    if (!call.host.ReadTrace(signal, static_cast<std::uint16_t>(count),
                             static_cast<std::uint16_t>(units), std::span(values.data(), count)))
        return;
    for (int i = 0; i < count; ++i) call.record.SetArrayAt(i, values[i]);
}

void SetOffsets(const Call& call) {
    const int count =
        WholeIn(call, call.record.Get(record::kNumber), "electrode count", 0, kElectrodes);
    std::array<std::uint16_t, kElectrodes> codes{};
    // All codes are worked out before the first is sent: a bad value for electrode 5 must not
    // leave electrodes 1 to 4 already changed.
    for (int i = 0; i < count; ++i) codes[i] = OffsetCode(call, call.record.ArrayAt(i));
    for (int i = 0; i < count; ++i) call.host.SetElectrodeOffset(i + 1, codes[i]);
}

void GetOffsets(const Call& call) {
    const int count =
        WholeIn(call, call.record.Get(record::kNumber), "electrode count", 0, kElectrodes);
    // The inverse of OffsetCode: 48768 / 16000 - 2.048 is 1 V again. The array counts from 0 and
    // the electrodes from 1, as electrode 0 means all of them when setting.
    for (int i = 0; i < count; ++i)
        call.record.SetArrayAt(i,
                               call.host.ElectrodeOffset(i + 1) / kOffsetCodesPerV - kOffsetZeroV);
}

void SetModuleChannel(const Call& call) {
    // The channel number doubles as a switch: 0 turns idle sampling off, 1000 and above turns it
    // on, and 1..999 selects a channel.
    const int channel = WholeIn(call, call.record.Get(record::kNumber), "channel", 0, 0x7FFFFFFF);
    if (channel == 0)
        call.host.SetIdleSampling(false);
    else if (channel >= 1000)
        call.host.SetIdleSampling(true);
    else
        call.host.SelectModuleChannel(channel);
}

struct CommandRow {
    Command code;
    HostPage page;
    void (*perform)(const Call& call);
};

// Every command the server performs, with the page it shows.
constexpr HostPage kDirect = HostPage::DirectControl;
constexpr HostPage kMethod = HostPage::Method;
// Searched from the top, so row order does not matter as long as each code appears once. The
// on/off commands compare with 1; any other value means off.
const CommandRow kCommands[] = {
    {Command::SetCellOn, kDirect,
     [](const Call& call) { call.host.SetCellOn(call.record.Get(record::kFlag) == 1); }},
    {Command::Connect, kDirect,
     [](const Call& call) { call.host.Connect(call.record.Get(record::kFlag) == 1); }},
    {Command::GetCellStatus, kDirect,
     [](const Call& call) { call.record.Set(record::kInteger, call.host.CellStatus()); }},
    {Command::SetCurrentRange, kDirect,
     [](const Call& call) {
         // The check keeps the narrowing cast from turning 256 into 0, which is the 10 A range.
         call.host.SetCurrentRange(
             static_cast<std::uint8_t>(IntegerIn(call, "current range", 0, 255)));
     }},
    {Command::SetConnectionMode, kDirect,
     [](const Call& call) {
         call.host.SetConnectionMode(IntegerIn(call, "connection mode", 0, 255));
     }},
    {Command::GetData, kDirect, [](const Call& call) { AnswerPoint(call, 0); }},
    {Command::CountPoints, kDirect,
     [](const Call& call) {
         const std::optional<std::size_t> count = call.host.ResultPointCount(0);
         call.record.Set(record::kInteger, static_cast<std::int32_t>(count.value_or(0)));
     }},
    {Command::SetBistatMode, kDirect,
     [](const Call& call) { call.host.SetBistatMode(call.record.Get(record::kInteger) == 1); }},
    {Command::SetFilter, kDirect,
     [](const Call& call) { call.host.SetFilter(IntegerIn(call, "filter", 0, 255)); }},
    {Command::SetStability, kDirect,
     [](const Call& call) { call.host.SetStability(IntegerIn(call, "stability", 0, 255)); }},
    {Command::SetWe2CurrentRange, kDirect,
     [](const Call& call) {
         call.host.SetWe2CurrentRange(IntegerIn(call, "current range", 0, 255));
     }},
    {Command::GetDataFromLine, kDirect,
     [](const Call& call) {
         const std::uint16_t line = call.record.Get(record::kLine);
         if (line >= 1) AnswerPoint(call, line);
     }},
    {Command::GetPotential, kDirect,
     [](const Call& call) { AnswerPresent(call, &PresentValues::potential, false); }},
    {Command::GetCurrent, kDirect,
     [](const Call& call) { AnswerPresent(call, &PresentValues::current, true); }},
    {Command::GetWe2Current, kDirect,
     [](const Call& call) { AnswerPresent(call, &PresentValues::we2Current, false); }},
    {Command::SetPotential, kDirect,
     [](const Call& call) { call.host.SetPotential(Value(call, "potential")); }},
    {Command::SetCurrent, kDirect,
     [](const Call& call) { call.host.SetCurrent(Value(call, "current")); }},
    {Command::SetWe2Potential, kDirect,
     [](const Call& call) { call.host.SetWe2Potential(Value(call, "potential")); }},
    {Command::GetCurrentTrace, kDirect,
     [](const Call& call) { ReadTrace(call, TraceSignal::Current); }},
    {Command::GetWe2CurrentTrace, kDirect,
     [](const Call& call) { ReadTrace(call, TraceSignal::We2Current); }},
    {Command::GetPotentialTrace, kDirect,
     [](const Call& call) { ReadTrace(call, TraceSignal::Potential); }},
    {Command::GetAdc, kDirect,
     [](const Call& call) {
         // Two ADC channels share one analog input: channel 0 is the first word of input 1,
         // channel 1 its second word, and channel 253 the second word of input 127.
         const int channel = IntegerIn(call, "ADC channel", 0, 253);
         const auto [x, y] = call.host.ReadAnalogInput(channel / 2 + 1);
         call.record.Set(record::kValue, (channel % 2 == 1 ? y : x) * kAdcVoltsPerCode);
     }},
    {Command::SetDac, kDirect,
     [](const Call& call) {
         // The DAC number needs no range check because the host takes any nonzero number as the
         // second DAC; a voltage that is not finite throws before SetDac is entered.
         call.host.SetDac(call.record.Get(record::kInteger), Value(call, "DAC voltage"));
     }},
    {Command::SetDigitalOutputs, kDirect,
     [](const Call& call) {
         call.host.SetDigitalOutputs(
             static_cast<std::uint8_t>(IntegerIn(call, "output mask", 0, 255)));
     }},
    {Command::SetMuxChannel, kDirect,
     [](const Call& call) {
         call.host.SetMuxChannel(IntegerIn(call, "multiplexer channel", 0, 65535));
     }},
    {Command::GetDigitalInputs, kDirect,
     [](const Call& call) { call.record.Set(record::kInteger, call.host.ReadDigitalInputs()); }},
    {Command::SetFrequency, kDirect,
     [](const Call& call) { call.host.SetAcFrequency(Value(call, "frequency")); }},
    {Command::SetAmplitude, kDirect,
     [](const Call& call) { call.host.SetAcAmplitude(Value(call, "amplitude")); }},
    {Command::SetMethodParameter, kMethod,
     [](const Call& call) {
         call.host.SetMethodParameter(RecordText(call, record::kParameterName),
                                      RecordText(call, record::kValueText));
     }},
    {Command::ReadMethod, kMethod,
     [](const Call& call) {
         const std::optional<std::filesystem::path> path = AbsolutePath(call);
         struct stat info {};
         // stat follows links, so a link to a regular file is accepted, while a folder is not.
         // Without a path, stat is not called.
         if (!path || ::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
             // The one place where the result word becomes 1; an exception from LoadMethod is
             // shown as a message and leaves it 0.
             call.record.Set(record::kResult, 1);
             return;
         }
         call.host.LoadMethod(*path);
     }},
    {Command::SaveMethod, kDirect,
     [](const Call& call) { call.host.SaveMethod(RequireAbsolutePath(call)); }},
    {Command::StartMethod, kMethod, [](const Call& call) { call.host.StartMethod(); }},
    {Command::SaveData, kDirect,
     [](const Call& call) { call.host.SaveData(RequireAbsolutePath(call)); }},
    {Command::Abort, kDirect, [](const Call& call) { call.host.Abort(); }},
    {Command::SetElectrodeOffset, kDirect,
     [](const Call& call) {
         const int electrode =
             WholeIn(call, call.record.Get(record::kNumber), "electrode", 0, kElectrodes);
         // The offset in volts travels in the interval field here. Electrode 0 stands for all 32,
         // and both values are checked before the host is called.
         call.host.SetElectrodeOffset(electrode,
                                      OffsetCode(call, call.record.Get(record::kInterval)));
     }},
    {Command::SetElectrodeOffsets, kDirect, [](const Call& call) { SetOffsets(call); }},
    {Command::GetElectrodeOffsets, kDirect, [](const Call& call) { GetOffsets(call); }},
    {Command::ReadElectrodeCurrents, kDirect,
     [](const Call& call) {
         const std::array<double, kElectrodes> currents = call.host.ReadElectrodeCurrents();
         for (int i = 0; i < kElectrodes; ++i) call.record.SetArrayAt(i, currents[i]);
     }},
    {Command::SetModuleChannel, kDirect, [](const Call& call) { SetModuleChannel(call); }},
};

}  // namespace

void DispatchCommand(ICommandHost& host, std::uint16_t code, RecordView record) {
    CommandMessageSink sink([&host](platform::MessageKind kind, std::string_view text) {
        host.ShowModeless(kind, text);
    });
    host.RouteMessages(&sink);
    // Runs on every way out, and before sink is destroyed because it is declared after it.
    // Declared above sink, it would leave the host pointing at a dead sink until it ran.
    platform::ScopeExit restore([&host] { host.RouteMessages(nullptr); });
    // Set before the try, so a failing command answers 0 and not the word the client left there.
    record.Set(record::kResult, 0);
    try {
        const CommandRow* row = std::find_if(
            std::begin(kCommands), std::end(kCommands),
            [code](const CommandRow& r) { return static_cast<std::uint16_t>(r.code) == code; });
        // Inside the try, so a page that fails to show is reported too; the command is then not
        // performed.
        host.ShowPage(row == std::end(kCommands) ? HostPage::DirectControl : row->page);
        if (row != std::end(kCommands)) row->perform(Call{host, record, code});
    } catch (const std::exception& e) {
        sink.ShowMessage(platform::MessageKind::Error, e.what());
    }
}

}  // namespace remote
