/*
 * Checks a batch and runs it line by line. ValidateBatch scans the lines without touching the
 * instrument; TbatchRun steps through them, with current_ as the line in hand and loops_ up to
 * depth_ as the stack of open loops. Step carries out one line and chooses the next, and Run
 * repeats it until the lines end, the batch is aborted or a line throws. Define, edit and load
 * lines change the channel's active method, and execute lines start a measurement. Waits keep
 * processing messages, so that an abort can come in while they last.
 */
#include "app/batch_run.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "app/batch_set.h"
#include "parameters/g_database.h"
#include "parameters/method_text.h"
#include "parameters/set_snapshot.h"
#include "platform/ascii_text.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "platform/message_sink.h"
#include "platform/number_text.h"

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kMinutesPerDay = 1440;
constexpr double kHoursPerDay = 24;
constexpr std::int32_t kAcknowledgedMuxLimit = 255;
// A pass number goes to the instrument as a 16-bit channel.
constexpr std::int32_t kMinLoopCycles = 1;
constexpr std::int32_t kMaxLoopCycles = 65535;
constexpr char kMemoDateTime[] = "yyyy/mm/dd hh:nn:ss";
constexpr std::string_view kMethodExtension = ".kmf";

std::string InLine(std::int32_t n) { return " in line[" + platform::IntToStr(n) + "]"; }

// A property of a line by name, or the property of its child set; the line sets always have
// them, so a missing one is a broken invariant.
Tmethodparameter& Property(Tmethodparameters& set, std::string_view name) {
    for (std::int32_t i = 1; i <= set.Count(); ++i)
        if (set.Param(i).Working.Name == name) return set.Param(i);
    throw std::logic_error("batch line without the property " + std::string(name));
}

Tmethodparameter& Child(Tmethodparameter& parent, std::string_view name) {
    return Property(*parent.ChildSet, name);
}

bool Flag(Tmethodparameters& set, std::string_view name) {
    return Property(set, name).Working.Flag;
}

std::int32_t IntValue(Tmethodparameters& set, std::string_view name) {
    return Property(set, name).Working.IntValue;
}

// A value as the grid shows it for typing, so that it is checked as typed input would be.
std::string DisplayNumberText(const Tmethodparameter& parameter, long double base) {
    // Integers are rounded, halves away from zero, so 2.5 becomes 3. Floats are divided by their
    // prefix's multiplier: with a multiplier of 1000 a base value of 2000 becomes "2".
    if (parameter.Working.Kind == ParameterKind::Integer)
        return platform::IntToStr(static_cast<std::int64_t>(std::llround(base)));
    return platform::FloatToStrExact(base / SiPrefixOf(parameter.Working.Prefix).Multiplier);
}

// The file button stores a name without its extension, but a name typed into the grid often
// has it; either way the file is the one in the folder.
std::string MethodFilePath(const std::string& folder, const std::string& name) {
    // The length is compared first, because a name shorter than ".kmf" would make the subtraction
    // wrap. "scan" becomes "scan.kmf" and "scan.KMF" stays as it is. No separator is put in, so
    // the folder has to end with one.
    const bool hasExtension =
        name.size() >= kMethodExtension.size() &&
        platform::SameTextIgnoringCase(name.substr(name.size() - kMethodExtension.size()),
                                       kMethodExtension);
    return folder + name + (hasExtension ? "" : std::string(kMethodExtension));
}

bool IsNumber(const Tmethodparameter& parameter) {
    return parameter.Working.Kind == ParameterKind::Float ||
           parameter.Working.Kind == ParameterKind::Integer;
}

// Throws the parameter's message when the set refuses the value as it refuses typed input.
void RequireValid(Tmethodparameters& method, Tmethodparameter& parameter, long double base) {
    if (!method.ValidateText(parameter, DisplayNumberText(parameter, base)))
        throw BatchError(parameter.LastError);
}

}  // namespace

std::vector<std::string> ValidateBatch(Tbatchset& batch, bool meaOption) {
    // Ends up with one message at most, since a fault either returns at once or stops the scan; no
    // message means the batch passed.
    std::vector<std::string> messages;
    const std::int32_t count = batch.LineCount();
    if (count == 0) return {"Error. The batch has no lines"};
    bool onlyEmpty = true;
    for (std::int32_t n = 1; n <= count && onlyEmpty; ++n)
        onlyEmpty = batch.LineKind(n) == BatchLineKind::Empty;
    if (onlyEmpty) return {"Error. The batch has only Empty lines"};
    std::int32_t depth = 0;
    std::int32_t line = 1;
    bool fileMissing = false;
    for (; line <= count; ++line) {
        Tmethodparameters& properties = batch.LineProperties(line);
        const BatchLineKind kind = batch.LineKind(line);
        if (kind == BatchLineKind::Loop) {
            ++depth;
            if (depth > TbatchRun::kMaxLoopDepth) {
                messages.push_back("Error. Loops nested deeper than 32" + InLine(line));
                return messages;
            }
            const std::int32_t cycles = IntValue(properties, "LoopCycles");
            if (cycles < kMinLoopCycles || cycles > kMaxLoopCycles) {
                messages.push_back("Error. LoopCycles outside 1..65535" + InLine(line));
                return messages;
            }
            // Without the option, SetMux sends the pass through the acknowledged call, and 255 is
            // the highest channel let through. A loop of 300 passes with "SetMuxToIndex" is thus
            // refused without the option and accepted with it.
            if (!meaOption && Flag(properties, "SetMuxToIndex") && cycles > kAcknowledgedMuxLimit) {
                messages.push_back("Error. LoopCycles above 255" + InLine(line));
                return messages;
            }
        } else if (kind == BatchLineKind::LoopEnd) {
            --depth;
        } else if (kind == BatchLineKind::LoadMethod) {
            fileMissing = !MethodFileExists(batch, line);
        }
        if (depth < 0 || fileMissing) break;
    }
    if (depth < 0) {
        messages.push_back("Error. Unmatched LoopEnd" + InLine(line));
        return messages;
    }
    // A scan stopped early by a missing file has not seen the loop's end.
    if (depth > 0 && line > count) messages.push_back("Error. Unmatched Loop");
    if (fileMissing)
        messages.push_back("Error. Method file not found: [" + MethodFilePath(batch, line) + "]" +
                           InLine(line));
    return messages;
}

std::string BatchTestPassedText(std::int32_t lineCount) {
    return "Test passed: the batch of " + platform::IntToStr(lineCount) + " lines can run.";
}

std::string MethodFilePath(Tbatchset& batch, std::int32_t n) {
    return MethodFilePath(batch.MethodFolder(),
                          Property(batch.LineProperties(n), "Methodfile").Working.Text);
}

bool MethodFileExists(Tbatchset& batch, std::int32_t n) {
    std::error_code error;
    // With the error code, a path that cannot be examined gives false instead of an exception; a
    // folder of that name gives false too.
    return std::filesystem::is_regular_file(MethodFilePath(batch, n), error);
}

void CopyMethod(Tmethodparameters& target, Tmethodparameters& source) {
    // The copy goes through text, whose "Technique" is an item of the technique list: the list
    // must be the source's group's while the source writes it.
    const p_parrecord& group = source.Param(1).Working;
    if (target.OnMethodChanged && group.Kind == ParameterKind::Choice && group.Index >= 0 &&
        group.Index <= 255)
        target.OnMethodChanged(static_cast<std::uint8_t>(group.Index));
    // The target keeps its own change handler, whatever Assign does with it.
    auto onChange = target.OnChange;
    target.Assign(source);
    target.OnChange = std::move(onChange);
    target.RebuildIndex();
}

TbatchRun::TbatchRun(Tbatchset& batch, IBatchChannel& channel, IBatchProgress& progress,
                     platform::IClock& clock, platform::IMessageSink& messages)
    : batch_(batch), host_(channel), progress_(progress), clock_(clock), messages_(messages) {
    batch_.Lines().RebuildIndex();
}

bool TbatchRun::Run() {
    progress_.ClearMemo();
    // The run state starts afresh, so the same object can run its batch again; resetting depth_
    // drops loops that an aborted run left open.
    abortRequest_ = kNoAbort;
    startTime_ = clock_.Now();
    schedulerCount_ = 0;
    current_ = 1;
    depth_ = 0;
    bool ok = true;
    // current_ moves on only at the end of Step, so after a throw it still names the failing line.
    // An aborted batch is no error: the result is then still true.
    try {
        std::int32_t next = 0;
        do {
            next = Step();
        } while (next > 0 && abortRequest_ != kAbortBatch);
    } catch (const std::exception& e) {
        const std::string text = "Line " + platform::IntToStr(current_) + ": " + e.what();
        progress_.AddMemo(text);
        messages_.ShowMessage(platform::MessageKind::Error, text);
        ok = false;
    }
    progress_.MarkLine(-1);
    return ok;
}

std::int32_t TbatchRun::Step() {
    const std::int32_t n = current_;
    progress_.MarkLine(n);
    progress_.AddMemo("Line : " + platform::IntToStr(n) + " Loop : " + LoopText());
    clock_.ProcessMessages();
    // A request to abort one line must not carry over to the next, so one still pending is
    // dropped. A batch abort stays, for Run to see after this step.
    if (abortRequest_ == kAbortLine) abortRequest_ = kNoAbort;
    Tmethodparameters& properties = batch_.LineProperties(n);
    properties.RebuildIndex();
    std::int32_t next = n + 1;
    switch (batch_.LineKind(n)) {
        case BatchLineKind::Empty:
            break;
        case BatchLineKind::DefineMethod:
            DefineMethod(properties);
            break;
        case BatchLineKind::ExecuteMethod:
            ExecuteMethod(properties);
            break;
        case BatchLineKind::Loop:
            PushLoop(properties);
            LoopPrepare(properties);
            break;
        case BatchLineKind::LoopEnd: {
            if (depth_ == 0) break;
            Loop& loop = loops_[static_cast<std::size_t>(depth_ - 1)];
            // With LoopCycles 3 the pass becomes 2, then 3, each time going back, and at 4 the
            // loop is closed, so the body runs three times.
            ++loop.pass;
            if (loop.pass > loop.cycles) {
                --depth_;
            } else {
                // The jump goes to the line after the Loop line, which is not carried out again,
                // so the channel for the new pass has to be set here.
                LoopPrepare(*loop.properties);
                next = loop.returnLine;
            }
            break;
        }
        case BatchLineKind::DirectCommand:
            ExecuteDirectCommand(properties);
            break;
        case BatchLineKind::EditMethod:
            EditMethod(properties);
            break;
        case BatchLineKind::LoadMethod:
            LoadMethod(properties);
            break;
    }
    if (next > batch_.LineCount()) return -1;
    current_ = next;
    return next;
}

void TbatchRun::PushLoop(Tmethodparameters& properties) {
    if (depth_ >= kMaxLoopDepth) return;
    ++depth_;
    Loop& loop = loops_[static_cast<std::size_t>(depth_ - 1)];
    loop.cycles = IntValue(properties, "LoopCycles");
    loop.pass = 1;
    loop.returnLine = current_ + 1;
    // Only a pointer is kept, so the batch's property sets must stay in place while the loop is
    // open.
    loop.properties = &properties;
}

// Outermost loop first: " [2 of 3] [1 of 5]" is the first inner pass within the second outer one.
std::string TbatchRun::LoopText() const {
    std::string text;
    for (std::int32_t i = 0; i < depth_; ++i) {
        const Loop& loop = loops_[static_cast<std::size_t>(i)];
        text +=
            " [" + platform::IntToStr(loop.pass) + " of " + platform::IntToStr(loop.cycles) + "]";
    }
    return text;
}

void TbatchRun::LoopPrepare(Tmethodparameters& properties) {
    if (depth_ == 0) return;
    // The innermost open loop's pass counts, starting at 1.
    const std::int32_t pass = loops_[static_cast<std::size_t>(depth_ - 1)].pass;
    if (Flag(properties, "SetMuxToIndex")) SetMux(pass);
    if (Flag(properties, "SetTessel32ToIndex"))
        host_.SetMuxChannel(static_cast<std::uint16_t>(pass));
}

void TbatchRun::SetMux(std::int32_t channel) {
    if (host_.MeaOption())
        host_.SetMuxChannel(static_cast<std::uint16_t>(channel));
    else
        host_.SetMuxChannelAcknowledged(channel);
}

void TbatchRun::DefineMethod(Tmethodparameters& properties) {
    Tmethodparameters& method = *Property(properties, "Methodpars").ChildSet;
    method.RebuildIndex();
    // Copied, not shared: a later EditMethod changes the active method and leaves the batch's
    // definition as it was, so a loop that comes back here starts from the same values.
    CopyMethod(host_.ActiveMethod(), method);
    host_.ShowDefinedMethod();
    progress_.AddMemo("DefineMethod");
}

void TbatchRun::ExecuteMethod(Tmethodparameters& properties) {
    if (Flag(properties, "ClearGraph")) host_.ClearResults();
    // The wait reads the state straight away, so the channel must be Measuring by the time
    // PressStart returns; otherwise the line ends at once. With the port open, an abort alone does
    // not end the wait: it lasts until the channel leaves Measuring.
    host_.PressStart();
    // A pulled cable closes the port; an abort then cannot end the measurement through the
    // instrument, so the wait must not outlive it.
    while (host_.ChannelState() == ChannelState::Measuring && !(Aborted() && !host_.PortOpen())) {
        clock_.ProcessMessages();
        clock_.Sleep(1);
    }
}

void TbatchRun::ExecuteDirectCommand(Tmethodparameters& properties) {
    if (Flag(properties, "Scheduler")) {
        // Moments count from the start of the run, so delays do not add up: with a repeat time of
        // 60 s the first is due at 60 s and the second at 120 s, and if that one is reached at 130
        // s the line goes on without waiting. The counter is shared by the scheduler lines, each
        // multiplying it by its own repeat time.
        ++schedulerCount_;
        const std::int32_t period =
            Child(Property(properties, "Scheduler"), "Repeat time").Working.IntValue;
        WaitUntil(startTime_ + double(period) * schedulerCount_ / kSecondsPerDay);
    }
    if (Flag(properties, "SetMuxChannel"))
        SetMux(Child(Property(properties, "SetMuxChannel"), "channel").Working.IntValue);
    if (Flag(properties, "SetTessel32Channel"))
        host_.SetMuxChannel(static_cast<std::uint16_t>(
            Child(Property(properties, "SetTessel32Channel"), "channel").Working.IntValue));
    if (Flag(properties, "SetDAC")) {
        Tmethodparameter& dac = Property(properties, "SetDAC");
        host_.SetAnalogOutput1(Child(dac, "DAC 1").Working.Value);
        host_.SetAnalogOutput2(Child(dac, "DAC 2").Working.Value);
    }
    if (Flag(properties, "SetDigOut")) {
        Tmethodparameter& outputs = Property(properties, "SetDigOut");
        host_.SetDigitalOutput(1, Child(outputs, "DigOut 1").Working.Flag);
        host_.SetDigitalOutput(2, Child(outputs, "DigOut 2").Working.Flag);
        host_.SetDigitalOutput(3, Child(outputs, "DigOut 3").Working.Flag);
    }
    if (Flag(properties, "WaitForDigin1")) {
        Tmethodparameter& wait = Property(properties, "WaitForDigin1");
        const bool waitForHigh = Child(wait, "WaitForHi").Working.Flag;
        // Clock values are in days, hence the divisions. The input is read at least once even with
        // a timeout of 0, and running out of time is not an error.
        const double target =
            clock_.Now() + Child(wait, "TimeOut").Working.IntValue / kSecondsPerDay;
        // With "WaitForHi" the reading is inverted: the wait ends on a reading of 0.
        while (true) {
            clock_.ProcessMessages();
            const bool reading = host_.ReadDigitalIn1() != 0;
            if (reading != waitForHigh || Aborted() || clock_.Now() > target) break;
            clock_.Sleep(1);
        }
    }
    progress_.AddMemo("DirectCommand executed " +
                      platform::FormatDateTime(kMemoDateTime, clock_.Now()));
    // Counted from now, after the work above: 30 in "Wait" and 1 in "WaitMinutes" make 90 s, or
    // 90/86400 of a day.
    WaitUntil(clock_.Now() + IntValue(properties, "Wait") / kSecondsPerDay +
              IntValue(properties, "WaitMinutes") / kMinutesPerDay +
              IntValue(properties, "WaitHours") / kHoursPerDay);
}

void TbatchRun::EditMethod(Tmethodparameters& properties) {
    Tmethodparameters& method = host_.ActiveMethod();
    const std::string path = Property(properties, "Parameter").Working.Text;
    // A path the active method does not have leaves it unchanged, without a message.
    if (!method.Exists(path)) return;
    Tmethodparameter& parameter = method.ParamByName(path);
    const std::string& text = Property(properties, "ValueText").Working.Text;
    if (Flag(properties, "Incremental")) {
        // The step is added in base units, without the parameter's prefix: 0.1 with a step of 0.05
        // becomes 0.15, and 0.2 on the next pass. For a number the sum is checked before it is
        // stored, so a refused one leaves the old value.
        const long double step = platform::StrToFloat(text);
        p_parrecord& r = parameter.Working;
        const long double now = r.Kind == ParameterKind::Integer ? r.IntValue : r.Value;
        const long double value = now + step;
        if (IsNumber(parameter)) RequireValid(method, parameter, value);
        // Written straight in: no change event, as the step is the batch's, not the user's.
        if (r.Kind == ParameterKind::Integer)
            r.IntValue = static_cast<std::int32_t>(std::llround(value));
        else
            r.Value = static_cast<double>(value);
        return;
    }
    // For a number, text that does not convert or is refused by the set ends the batch through the
    // exception before anything is stored; other kinds depend on SetValueText alone to refuse it.
    if (IsNumber(parameter)) {
        long double value = 0;
        if (!platform::TryStrToFloat(text, value))
            throw BatchError("improper input format for " + parameter.Working.Name);
        RequireValid(method, parameter, value);
    }
    if (!parameter.SetValueText(text)) throw BatchError(parameter.LastError);
}

void TbatchRun::LoadMethod(Tmethodparameters& properties) {
    const std::string& name = Property(properties, "Methodfile").Working.Text;
    Tmethodparameters& method = host_.ActiveMethod();
    LoadAllOrNothing(method,
                     [&] { method.LoadMethodFile(MethodFilePath(batch_.MethodFolder(), name)); });
    progress_.AddMemo("Load methodfile : " + batch_.MethodFolder() + name);
}

// target is in days, as the clock gives them. The time must have passed it, not just reached it; a
// target already past costs one round of message processing and no sleep.
void TbatchRun::WaitUntil(double target) {
    while (true) {
        clock_.ProcessMessages();
        if (clock_.Now() > target || Aborted()) return;
        clock_.Sleep(1);
    }
}
