#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/message_sink.h"

namespace remote {

enum class HostPage { Method, DirectControl };
enum class TraceSignal { Current, We2Current, Potential };

struct PresentValues {
    double potential = 0;   // V
    double current = 0;     // A
    double we2Current = 0;  // A
};

struct ResultPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

// What the command dispatcher asks of the main program: the active channel and the controls
// of the main window. The dispatcher has checked and converted every value it passes. A call
// may throw (a list index beyond the host's list: platform::RangeError; a file: FileError);
// the dispatcher reports the exception and answers 0. GUI thread.
class ICommandHost {
public:
    virtual ~ICommandHost();

    // While a command runs, the program's messages go to sink (shown modeless, questions
    // answer No); null gives them back to the windows.
    virtual void RouteMessages(platform::IMessageSink* sink) = 0;
    // Shows text without waiting for anyone to close it.
    virtual void ShowModeless(platform::MessageKind kind, std::string_view text) = 0;
    virtual void ShowPage(HostPage page) = 0;

    virtual void SetCellOn(bool on) = 0;
    virtual void Connect(bool on) = 0;
    // The instrument's status byte, plus 256 when the cell is on.
    virtual std::int32_t CellStatus() = 0;
    virtual void SetCurrentRange(std::uint8_t code) = 0;  // 0 = 10 A, then down by decades
    virtual void SetConnectionMode(int index) = 0;
    // result 0: the current result; n >= 1: result n of the list. None when that result does
    // not exist; the list never grows for the asking.
    virtual std::optional<std::size_t> ResultPointCount(std::uint16_t result) = 0;
    // Columns 1 to 3 of point 1..ResultPointCount(result).
    virtual ResultPoint PointOfResult(std::uint16_t result, std::size_t point) = 0;
    virtual void SetBistatMode(bool scanning) = 0;
    virtual void SetFilter(int index) = 0;
    virtual void SetStability(int index) = 0;
    virtual void SetWe2CurrentRange(int index) = 0;
    // None unless an instrument is connected, its link is in the idle reply mode and the
    // sample query answered.
    virtual std::optional<PresentValues> ReadPresentValues() = 0;
    virtual void SetPotential(double volts) = 0;
    virtual void SetCurrent(double amperes) = 0;
    virtual void SetWe2Potential(double volts) = 0;
    // count (0..256) samples, intervalUnits (1..50000) of 10 us apart, converted into values
    // (count long) on the ranges and gains the instrument holds now. False leaves values as
    // they were (no answer, or a signal the present gains cannot convert).
    virtual bool ReadTrace(TraceSignal signal, std::uint16_t count, std::uint16_t intervalUnits,
                           std::span<double> values) = 0;
    // Selects analog input (1..), reads its two ADC words, selects input 0 again.
    virtual std::pair<std::uint16_t, std::uint16_t> ReadAnalogInput(int input) = 0;
    virtual void SetDac(int dac, double volts) = 0;  // 0 the first, any other the second
    virtual void SetDigitalOutputs(std::uint8_t mask) = 0;
    virtual void SetMuxChannel(int channel) = 0;
    // Input 1 in bit 0, input 2 in bit 1.
    virtual int ReadDigitalInputs() = 0;
    virtual void SetAcFrequency(double hertz) = 0;
    virtual void SetAcAmplitude(double volts) = 0;
    // Sets the named parameter of the active channel's method from text in base units; a text
    // it refuses keeps the old value and is reported by the host.
    virtual void SetMethodParameter(const std::string& name, const std::string& valueText) = 0;
    // An absolute path of a regular file that exists.
    virtual void LoadMethod(const std::filesystem::path& file) = 0;
    // Absolute paths; written whole or not at all.
    virtual void SaveMethod(const std::filesystem::path& file) = 0;
    virtual void SaveData(const std::filesystem::path& file) = 0;
    // Starts only when the action rules of the channel's state enable Start.
    virtual void StartMethod() = 0;
    virtual void Abort() = 0;
    // Electrode 0 = all, 1..32; code 0..65535.
    virtual void SetElectrodeOffset(int electrode, std::uint16_t code) = 0;
    // The code last sent for electrode 1..32.
    virtual std::uint16_t ElectrodeOffset(int electrode) = 0;
    virtual std::array<double, 32> ReadElectrodeCurrents() = 0;
    virtual void SetIdleSampling(bool on) = 0;
    virtual void SelectModuleChannel(int channel) = 0;  // 1..999
};

}  // namespace remote
