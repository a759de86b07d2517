/*
 * Turns measured impedance data into instrument constants by fitting small resistor, capacitor and
 * inductor circuits and converting the fitted values. Run checks what a handler needs and passes
 * on to RunFit, which picks a template and start values, reads the results by name and derives the
 * constants. The fits share one model_, so Value has to be read before the next fit replaces its
 * numbers. Writing to the record comes last, so a refusal or an exception on the way leaves it
 * untouched. The public fit operations at the end take the same template step but hand their
 * values back and show no message.
 */
#include "analysis/calibration_fits.h"

#include <exception>
#include <string>
#include <vector>

#include "analysis/equifit_model.h"
#include "data/tdatacalc.h"
#include "instrument/envoptionfile.h"
#include "platform/checked_math.h"
#include "platform/message_sink.h"
#include "platform/real48.h"

namespace {

// Kept as the instrument's calibration has always computed them.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kLowPassFactor = 2.66666;
constexpr double kLowPassDefault = 1000000;
constexpr double kLowPassMin = 400000;
constexpr double kLowPassMax = 2000000;

namespace model_index {
constexpr std::int32_t kSeriesRC = 0;
constexpr std::int32_t kParallelRC = 1;
constexpr std::int32_t kRRC = 4;
constexpr std::int32_t kSeriesRL = 8;
constexpr std::int32_t kParallelRL = 9;
}  // namespace model_index

// A zero divisor ends in an exception. Run turns it into a refusal, while the public fit
// operations let it through to their caller.
double Divide(double dividend, double divisor) {
    return static_cast<double>(CheckedDivide(dividend, divisor));
}

// A constant waiting to be stored: its byte offset in the calibration block and its value before
// Real48 encoding.
struct Field {
    std::size_t offset;
    double value;
};

// Encodes every value before the first is written, so an overflow stores none.
void Store(TEnvoptionfile& record, const std::vector<Field>& fields) {
    // images[i] belongs to fields[i]. This matters most for LPF, whose two constants must be
    // written together or not at all.
    std::vector<std::array<std::uint8_t, platform::kReal48Bytes>> images;
    for (const Field& field : fields) images.push_back(platform::EncodeReal48(field.value));
    auto block = record.CalibrationBlock();
    for (std::size_t i = 0; i < fields.size(); ++i)
        std::copy(images[i].begin(), images[i].end(), block.begin() + fields[i].offset);
}

// Both bounds are exclusive: exactly 400000 or 2000000 counts as outside, and so does a NaN.
bool InsideLowPassWindow(double f) { return f > kLowPassMin && f < kLowPassMax; }

}  // namespace

std::string_view CalibrationCaption(CalibrationHandler handler) {
    switch (handler) {
        case CalibrationHandler::Xgain:
            return "Xgain";
        case CalibrationHandler::Ygain:
            return "Ygain";
        case CalibrationHandler::LPF:
            return "LPF";
        case CalibrationHandler::HFresiduals:
            return "HF residuals";
        case CalibrationHandler::Cf:
            return "Cf";
        case CalibrationHandler::Celectrometer:
            return "Celectrometer";
        case CalibrationHandler::Cmulti10:
            return "Cmulti10";
        case CalibrationHandler::Cp:
            return "Cp";
    }
    return "";
}

ImpCalibrations::ImpCalibrations(ImpFittingModel& model, platform::IMessageSink& messages)
    : model_(model), messages_(messages) {}

void ImpCalibrations::Refuse(CalibrationHandler handler, std::string_view why) {
    messages_.ShowMessage(
        platform::MessageKind::Warning,
        std::string(CalibrationCaption(handler)) + " was not stored: " + std::string(why) + ".");
}

// The template is chosen before the start values because those are set by parameter name in the
// model. With estimate true, starts is ignored and the model works out its own.
bool ImpCalibrations::FitTemplate(std::int32_t index, std::initializer_list<Start> starts,
                                  bool estimate) {
    model_.TemplateIndex = index;
    model_.ChooseTemplate(index);
    if (estimate) {
        model_.CalcStartValues();
    } else {
        for (const Start& start : starts)
            model_.FitData().Model.SetValueByName(start.name, start.value);
        model_.FitDataToSet();
    }
    return Fit();
}

// Chisquare is looked at only if Execute reports success; -1 there marks a fit that failed even
// so.
bool ImpCalibrations::Fit() { return model_.Execute() && model_.FitData().Chisquare != -1; }

double ImpCalibrations::Value(std::string_view name) const {
    return model_.FitData().Model.GetValueByName(name);
}

// Meaningful only after Fit returned false: whatever is not marked by a Chisquare of -1 is
// described as a stop.
std::string ImpCalibrations::FitFault() const {
    const TimpFitdata& fit = model_.FitData();
    if (fit.Chisquare == -1) return "the fit failed (" + fit.StatusText + ")";
    return "the fit was stopped before its end";
}

bool ImpCalibrations::Run(CalibrationHandler handler, const CalibrationChannel& channel,
                          TEnvoptionfile* target) {
    // Handled ahead of the target check because this handler needs the channel's calculator, not a
    // record. True here means the stage fit raised no exception; its four results are dropped.
    if (handler == CalibrationHandler::HFresiduals) {
        if (!channel.dataCalc) {
            Refuse(handler, "no channel is active (open the window from the main window)");
            return false;
        }
        try {
            long double spread = 0, maxPhase = 0, meanDeviation = 0, meanPhase = 0;
            channel.dataCalc->FitStageCalibration(0, model_.Measured(), spread, maxPhase,
                                                  meanDeviation, meanPhase);
        } catch (const std::exception& e) {
            Refuse(handler, e.what());
            return false;
        }
        return true;
    }
    if (!target) {
        Refuse(handler,
               "no instrument record is current (open the window for a channel's "
               "result)");
        return false;
    }
    // Zero divisions and Real48 overflows arrive here as exceptions, before Store has written a
    // byte.
    try {
        return RunFit(handler, channel, *target);
    } catch (const std::exception& e) {
        Refuse(handler, e.what());
        return false;
    }
}

// Each case fills fields only after a successful fit, then leaves the switch for the common
// refusal or store at the end.
bool ImpCalibrations::RunFit(CalibrationHandler handler, const CalibrationChannel& channel,
                             TEnvoptionfile& target) {
    using namespace calibration_offset;
    std::vector<Field> fields;
    bool ran = false;
    switch (handler) {
        case CalibrationHandler::Xgain:
            ran = FitTemplate(model_index::kSeriesRL, {{"R1", 1024}, {"L1", 0.01852}}, false);
            // 128 times the corner frequency R/(2 pi L). The start values 1024 and 0.01852 alone
            // would give about 8800 Hz, hence about 1.126e6.
            if (ran) fields = {{kXGain, Divide(128 * Value("R1"), kTwoPi * Value("L1"))}};
            break;
        case CalibrationHandler::Ygain:
            ran = FitTemplate(model_index::kParallelRC, {}, true);
            if (ran) fields = {{kYGain, Divide(128, kTwoPi * Value("R1") * Value("C1"))}};
            break;
        case CalibrationHandler::Cf:
            ran = FitTemplate(model_index::kSeriesRL, {{"R1", 99960}, {"L1", 33.5}}, false);
            // The start values alone would give 1e-7 * 33.5 / 99960, about 3.35e-11.
            if (ran) fields = {{kFeedbackC, Divide(1e-7 * Value("L1"), Value("R1"))}};
            break;
        case CalibrationHandler::Cp: {
            // Same template and estimated start as Ygain, but with these two modes set first, so
            // that they are in place when the fit runs.
            Tmethodparameters& set = model_.Set();
            set.RebuildIndex();
            set.ParamByName("optimize mode").Working.IntValue = 1;
            set.ParamByName("weight mode").Working.IntValue = 1;
            ran = FitTemplate(model_index::kParallelRC, {}, true);
            if (ran) fields = {{kParallelC, Value("C1")}};
            break;
        }
        case CalibrationHandler::Celectrometer:
            ran = FitTemplate(model_index::kParallelRC, {{"R1", 1000}, {"C1", 6.3e-11}}, false);
            if (ran) fields = {{kElectrometerC, Value("C1") / 10}};
            break;
        case CalibrationHandler::Cmulti10:
            ran = FitTemplate(model_index::kSeriesRL, {{"R1", 1000}, {"L1", 0.00012}}, false);
            // The start values alone would give 0.00012 / (16300 * 1000), about 7.4e-12.
            if (ran) fields = {{kMultiplierC, Divide(Value("L1"), 16300 * Value("R1"))}};
            break;
        case CalibrationHandler::LPF: {
            // Resistances are multiplied by k and the capacitance divided by it, so the RC
            // products, and with them the starting frequencies, do not depend on k.
            const double k = channel.brisaneOrMirlo ? 1.0 : kLowPassFactor;
            ran = FitTemplate(model_index::kRRC,
                              {{"R1", 900 * k}, {"R2", 100 * k}, {"C1", 1.5e-9 / k}}, false);
            // Two more runs follow without setting start values again; the first that fails ends
            // the loop and nothing is stored.
            for (int run = 2; ran && run <= 3; ++run) ran = Fit();
            if (!ran) break;
            const double r1 = Value("R1");
            const double r2 = Value("R2");
            const double c1 = Value("C1");
            const double f1 = Divide(1, kTwoPi * r2 * c1);
            // The inner quotient is C1 times R1 and R2 in parallel. With R1 900, R2 100 and C1
            // 1.5e-9 that is 90 Ohm, so f2 is about 1.18 MHz, and f1 about 1.06 MHz.
            const double f2 = Divide(1, kTwoPi * Divide(c1, Divide(1, r1) + Divide(1, r2)));
            // The frequencies are accepted as a pair: if one lies outside the window, both
            // constants get the default of 1000000, and the handler still succeeds.
            const bool inside = InsideLowPassWindow(f1) && InsideLowPassWindow(f2);
            fields = {{kXLowPass, inside ? f2 : kLowPassDefault},
                      {kYLowPass, inside ? f1 : kLowPassDefault}};
            break;
        }
        // Run deals with this handler itself; the case keeps the switch complete.
        case CalibrationHandler::HFresiduals:
            return false;
    }
    if (!ran) {
        Refuse(handler, FitFault());
        return false;
    }
    Store(target, fields);
    return true;
}

// f is computed from whatever values the model holds, even when the result is false, so the caller
// must check the result before relying on f.
bool ImpCalibrations::FitSeriesRL(double& f, double r1, double l1) {
    const bool ran = FitTemplate(model_index::kSeriesRL, {{"R1", r1}, {"L1", l1}}, false);
    f = Divide(Value("R1"), kTwoPi * Value("L1"));
    return ran;
}

bool ImpCalibrations::FitParallelRL(double& f, double r1, double l1) {
    const bool ran = FitTemplate(model_index::kParallelRL, {{"R1", r1}, {"L1", l1}}, false);
    f = Divide(Value("R1"), kTwoPi * Value("L1"));
    return ran;
}

// The corner frequency is 1/(2 pi R C): 1000 Ohm and 1e-6 F give about 159 Hz.
bool ImpCalibrations::FitSeriesRC(double& f, double r1, double c1) {
    const bool ran = FitTemplate(model_index::kSeriesRC, {{"R1", r1}, {"C1", c1}}, false);
    f = Divide(1, kTwoPi * Value("R1") * Value("C1"));
    return ran;
}

bool ImpCalibrations::FitParallelRC(double& f, double r1, double c1) {
    const bool ran = FitTemplate(model_index::kParallelRC, {{"R1", r1}, {"C1", c1}}, false);
    f = Divide(1, kTwoPi * Value("R1") * Value("C1"));
    return ran;
}

// The three references are outputs only. The start values are fixed here, and what the caller
// passes in is overwritten.
bool ImpCalibrations::FitRRC(double& r1, double& r2, double& c1) {
    const bool ran =
        FitTemplate(model_index::kRRC, {{"R1", 100}, {"R2", 1000}, {"C1", 1e-6}}, false);
    r1 = Value("R1");
    r2 = Value("R2");
    c1 = Value("C1");
    return ran;
}
