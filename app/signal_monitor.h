#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

class TEnvoptionfile;
class TZtContainer;
class TZtLine;
struct SignalLabels;

// The signal monitor's computations: the DC sample's waveform and noise labels, the AC
// readout of an impedance point and the harmonic content of a waveform. Curve 1 of the
// monitor's container is the waveform (x time, y current, z potential), curve 2 the spectrum
// (x frequency, y current amplitude, z potential amplitude). GUI thread only.

inline constexpr std::uint16_t kDcSampleCount = 64;

// The analog inputs' zero points in ADC counts (current, potential) of a record.
struct SignalZeroOffsets {
    long double current = 0;
    long double potential = 0;
};
SignalZeroOffsets ZeroOffsetsOf(const TEnvoptionfile& record);

// The sampling interval code of a DC sample over periodMs (units of 8 us); throws
// platform::RangeError when it does not fit 16 bits.
std::uint16_t SignalIntervalCode(long double periodMs);

struct DcNoiseLabels {
    // "I = <mean> % ± <peak-to-peak> % ", both in percent of full scale
    std::string current;
    std::string potential;  // "E = ..."
};

// Replaces the container's curves by curve 1 of the 64 samples (4 bytes each: current and
// potential ADC words, little-endian) taken over periodMs: time in s and both signals in
// percent of full scale about their zero points. Fewer bytes than 64 samples read as zeros.
DcNoiseLabels TakeDcSample(std::span<const std::uint8_t> samples, SignalZeroOffsets zero,
                           long double periodMs, TZtContainer& signal);

// "Eovl ", "Iovl ", "Ext " for status bits 0x20, 0x04, 0x10 in this order; "OK" for none.
std::string OverloadStatusText(std::uint32_t status);

// The AC panel's texts for a picked impedance point. The waveform curve's column 1 still
// carries the point's record in rows 2..31.
struct ImpedanceReadoutTexts {
    std::string title;         // "<scan>:<point>"
    std::string frequency;     // "Freq. = ... Hz"
    std::string modulus;       // "Zabs = ... Ohm"
    std::string phase;         // "Phase = ... deg"
    std::string currentRange;  // "CR = ..."; empty for a range index without a name
    std::string correlation;   // "Corr. = ..."
    std::string nonlinearity;  // "Nonlin = ..."
    std::string status;        // "status :<overloads>(<I gain>:<E gain>:<filter>)"
    std::string timeStamp;
};
ImpedanceReadoutTexts MakeImpedanceReadout(std::int32_t scan, std::int32_t point, long double f,
                                           long double zReal, long double zImag,
                                           const TZtLine& waveform);

// The harmonics table: row 0 the headers, rows 1..15 harmonics 1..15, six columns.
using HarmonicsGrid = std::array<std::array<std::string, 6>, 16>;

// Fills the table and curve 2 of the container from the waveform in curve 1 at the fundamental
// frequency (Hz). False, with table and curve 2 unchanged, for fewer than 32 or more than
// 16384 points. A count that is not a power of two is padded with zero rows first.
bool FillHarmonicsTable(TZtContainer& signal, long double fundamental, bool impedanceFormat,
                        HarmonicsGrid& grid);

// Where the monitor's DC samples come from: the active channel's instrument and record.
class ISignalSource {
public:
    virtual ~ISignalSource() = default;
    // Asks for 64 samples at the interval code and returns the sample buffer (without a link,
    // whatever it held before).
    virtual std::span<const std::uint8_t> ReadTrace(std::uint16_t intervalCode) = 0;
    // Taken from the active channel's record at every sample.
    virtual SignalZeroOffsets ZeroOffsets() = 0;
};

// The monitor as the main window's data-manager calls reach it.
class ISignalMonitor {
public:
    virtual ~ISignalMonitor() = default;
    virtual void SetACMode(bool ac) = 0;
    // A picked impedance point (scan and point 1-based, f in Hz, Z' and Z'' in ohm), its raw
    // record already in the waveform curve; once read, the curve's column 1 is laid over one
    // period (Tmeasdata_man::LayOverOnePeriod).
    virtual void ShowImpedanceReadout(std::int32_t scan, std::int32_t point, long double f,
                                      long double zReal, long double zImag) = 0;
    virtual void ApplyViewMode() = 0;
    virtual void SetFrequency(long double hz) = 0;
    virtual void ShowLabels(const SignalLabels& labels) = 0;
};
