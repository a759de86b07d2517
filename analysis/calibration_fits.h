#pragma once

#include <cstdint>
#include <string_view>

class ImpFittingModel;
class TEnvoptionfile;
class Tdatacalc;
namespace platform {
class IMessageSink;
}

// The instrument's impedance-path calibration fits of the equivalent-circuit window: each
// handler fits a fixed circuit to the window's measured data and stores one constant (LPF two)
// as Real48 into the calibration block of the target record; "HF residuals" runs the
// channel's stage-0 fit. A constant is stored only when its fit ran to its end: a stopped or
// failed fit, a zero denominator, a value too large for Real48 or a missing record store
// nothing, and the message sink names the constant and why. The fit operations fit from the
// caller's start values and store nothing. GUI thread only.

enum class CalibrationHandler : std::uint8_t {
    Xgain,
    Ygain,
    LPF,
    HFresiduals,
    Cf,
    Celectrometer,
    Cmulti10,
    Cp,
};

// Byte offsets of the stored constants in the calibration block.
namespace calibration_offset {
inline constexpr std::size_t kXLowPass = 138;
inline constexpr std::size_t kXGain = 168;
inline constexpr std::size_t kYLowPass = 302;
inline constexpr std::size_t kYGain = 332;
inline constexpr std::size_t kFeedbackC = 790;
inline constexpr std::size_t kParallelC = 796;
inline constexpr std::size_t kMultiplierC = 822;
inline constexpr std::size_t kElectrometerC = 828;
}  // namespace calibration_offset

// The menu caption of a handler ("Xgain", "HF residuals", ...).
std::string_view CalibrationCaption(CalibrationHandler handler);

// What the handlers reach of the active channel; the opener fills it. Not owned.
struct CalibrationChannel {
    bool brisaneOrMirlo = false;    // the LPF model factor is 1 for these, else 2.66666
    Tdatacalc* dataCalc = nullptr;  // the calibration calculator of "HF residuals"
};

class ImpCalibrations {
public:
    // All outlive the object.
    ImpCalibrations(ImpFittingModel& model, platform::IMessageSink& messages);

    // target: the record whose calibration block the constants go into (the current
    // instrument record); none stores nothing. True when the constants were stored.
    bool Run(CalibrationHandler handler, const CalibrationChannel& channel, TEnvoptionfile* target);

    // The fit operations: true when the fit ran to its end; the values are those it ended
    // with either way. Frequencies in hertz.
    bool FitSeriesRL(double& f, double r1, double l1);
    bool FitParallelRL(double& f, double r1, double l1);
    bool FitSeriesRC(double& f, double r1, double c1);
    bool FitParallelRC(double& f, double r1, double c1);
    bool FitRRC(double& r1, double& r2, double& c1);

private:
    struct Start {
        std::string_view name;
        double value;
    };
    // Template, start values (none: estimated), fit; true when it ran to its end.
    bool FitTemplate(std::int32_t index, std::initializer_list<Start> starts, bool estimate);
    // One run of the fit; true when it ran to its end with values the data determine. A fit
    // whose values ran off ends with them back at their start values: not a measured result.
    bool Fit();
    double Value(std::string_view name) const;
    // Why the last fit gave nothing to store; empty when it ran to its end.
    std::string FitFault() const;
    void Refuse(CalibrationHandler handler, std::string_view why);
    bool RunFit(CalibrationHandler handler, const CalibrationChannel& channel,
                TEnvoptionfile& target);

    ImpFittingModel& model_;
    platform::IMessageSink& messages_;
};
