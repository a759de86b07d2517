#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "instrument/channel_state.h"

class Tbatchset;
class Tmethodparameters;
namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// What a batch run does to the active channel and the main window; every call addresses the
// channel that is active at that moment. The main window implements it. GUI thread only.
class IBatchChannel {
public:
    virtual ~IBatchChannel() = default;

    virtual ::ChannelState ChannelState() = 0;
    // The channel's port is open (false once the cable was pulled).
    virtual bool PortOpen() = 0;
    virtual Tmethodparameters& ActiveMethod() = 0;
    // After a method was copied into the channel: the method grid, the technique tree and the
    // access-level box show it.
    virtual void ShowDefinedMethod() = 0;
    // The channel's results cleared and the peak markers reloaded.
    virtual void ClearResults() = 0;
    // The method page's Start, as a user's press: it starts only when the rules for the
    // channel's state now allow it.
    virtual void PressStart() = 0;
    // The instrument's user option "MEA".
    virtual bool MeaOption() = 0;
    // The multiplexer through the acknowledged command; throws platform::RangeError above 255.
    virtual void SetMuxChannelAcknowledged(std::int32_t channel) = 0;
    // The multiplexer or electrode-module channel through the unacknowledged command.
    virtual void SetMuxChannel(std::uint16_t channel) = 0;
    // Volts 0..4.096; throws platform::RangeError for a value without a DAC code.
    virtual void SetAnalogOutput1(long double volts) = 0;
    virtual void SetAnalogOutput2(long double volts) = 0;
    virtual void SetDigitalOutput(std::uint8_t line, bool on) = 0;
    virtual std::uint8_t ReadDigitalIn1() = 0;
    // The abort line, which ends a running measurement through its normal end.
    virtual void RaiseAbortLine() = 0;
};

// Where a run shows its progress: the batch page. GUI thread only.
class IBatchProgress {
public:
    virtual ~IBatchProgress() = default;
    virtual void ClearMemo() = 0;
    virtual void AddMemo(std::string_view line) = 0;
    // The lines grid marks line n; -1 removes the mark.
    virtual void MarkLine(std::int32_t n) = 0;
};

// The checks before a run, each message as the validation shows it: unmatched loops, a
// "LoadMethod" file missing from the method folder, no lines or only "Empty" ones, loops nested
// deeper than 32, "LoopCycles" outside 1..65535 (the pass is an instrument channel number) and,
// with the "MEA" option off, "LoopCycles" above 255 on a loop that sets the multiplexer. Empty when
// the batch may run.
std::vector<std::string> ValidateBatch(Tbatchset& batch, bool meaOption);
// The verdict of the batch page's "Test" on a batch of lineCount lines without messages.
std::string BatchTestPassedText(std::int32_t lineCount);
// The file a "LoadMethod" line n (1-based) loads: the "Method folder" + its "Methodfile", with
// ".kmf" added unless the name ends in it already (in any case of letters).
std::string MethodFilePath(Tbatchset& batch, std::int32_t n);
// MethodFilePath(batch, n) is a file.
bool MethodFileExists(Tbatchset& batch, std::int32_t n);
// Copies source's values into target, which keeps its own change event (a plain copy would
// take over the source's, and a channel's method would lose its configurator). Target's
// method-changed hook first gets the source's group, so that a method of another group keeps
// its technique.
void CopyMethod(Tmethodparameters& target, Tmethodparameters& source);

// One run of a batch on the active channel, line by line: a stack of open loops, methods
// defined, loaded and edited in the channel, measurements started through the host's Start
// and waited for, direct commands, timed, scheduled and digital-input waits, and the two
// aborts (the caller raises the abort line). Every wait pumps the clock's events, so the window,
// the link's poll and the abort buttons stay alive. Made for one run by the batch page, which
// outlives it. GUI thread only.
class TbatchRun {
public:
    static constexpr std::int32_t kMaxLoopDepth = 32;
    // Abort requests.
    static constexpr std::int32_t kNoAbort = 0;
    static constexpr std::int32_t kAbortLine = 1;
    static constexpr std::int32_t kAbortBatch = 2;

    TbatchRun(Tbatchset& batch, IBatchChannel& channel, IBatchProgress& progress,
              platform::IClock& clock, platform::IMessageSink& messages);

    // Runs from line 1 to the end or to an abort of the batch. An error raised inside a line
    // ends the run: its message goes to the message sink and the memo, and the result is
    // false. The lines grid loses its mark in every case.
    bool Run();
    // 1: end the current line's waits and go on with the next; 2: end the run after the
    // current line. Raising the abort line that ends a measurement is the caller's.
    void RequestAbort(std::int32_t request) { abortRequest_ = request; }
    std::int32_t AbortRequest() const { return abortRequest_; }

private:
    struct Loop {
        std::int32_t cycles = 0;
        std::int32_t pass = 0;
        std::int32_t returnLine = 0;
        Tmethodparameters* properties = nullptr;  // the "Loop" line's; owned by the batch
    };

    // Runs line current_; the next line, or -1 after the last.
    std::int32_t Step();
    void PushLoop(Tmethodparameters& properties);
    std::string LoopText() const;
    // The per-pass instrument settings of the innermost loop.
    void LoopPrepare(Tmethodparameters& properties);
    void DefineMethod(Tmethodparameters& properties);
    void ExecuteMethod(Tmethodparameters& properties);
    void ExecuteDirectCommand(Tmethodparameters& properties);
    void EditMethod(Tmethodparameters& properties);
    void LoadMethod(Tmethodparameters& properties);
    void SetMux(std::int32_t channel);
    // Pumps events until now is later than target (a day count) or an abort is requested; at
    // least one pass.
    void WaitUntil(double target);
    bool Aborted() const { return abortRequest_ != kNoAbort; }

    Tbatchset& batch_;
    IBatchChannel& host_;
    IBatchProgress& progress_;
    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    std::int32_t abortRequest_ = kNoAbort;
    std::array<Loop, kMaxLoopDepth> loops_{};
    std::int32_t depth_ = 0;
    std::int32_t current_ = 1;
    double startTime_ = 0;
    std::int32_t schedulerCount_ = 0;
};
