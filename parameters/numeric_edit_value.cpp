#include "parameters/numeric_edit_value.h"

#include <algorithm>
#include <cmath>

#include "platform/number_text.h"

namespace {

// Set while any field's onvalidateEvent runs, shared by all fields. The guard clears it on
// every way out, an exception included, so it never needs a reset.
bool validationRunning = false;

class ValidationGuard {
public:
    ValidationGuard() { validationRunning = true; }
    ~ValidationGuard() { validationRunning = false; }
    ValidationGuard(const ValidationGuard&) = delete;
    ValidationGuard& operator=(const ValidationGuard&) = delete;
};

// Relative to the limits, not absolute: a fixed slack in base units would swallow whole
// ranges whose limits lie far below it.
constexpr long double kLimitTolerance = 1e-9L;

}  // namespace

NumericEditValue::NumericEditValue() = default;

NumericEditValue::~NumericEditValue() = default;

void NumericEditValue::Setvalue(long double v) {
    value_ = v;
    ShowText(FormatValue(v));
    if (LinkedValue != nullptr) *LinkedValue = v;
}

std::string NumericEditValue::FormatValue(long double x) const {
    return platform::FormatFloat(valueFormat, x * Factor);
}

bool NumericEditValue::CheckText(std::string_view text) {
    long double number = 0;
    if (platform::TryStrToFloat(text, number) && Factor != 0) {
        const long double v = number / Factor;
        const long double slack =
            kLimitTolerance * std::max(std::fabs(min_value), std::fabs(max_value));
        if (std::isfinite(v) && v <= max_value + slack && v >= min_value - slack) {
            Setvalue(v);
            if (!validationRunning) {
                ValidationGuard guard;
                if (onvalidateEvent) onvalidateEvent(*this);
            }
            return true;
        }
    }
    message_ = "must be a numerical value between " + FormatValue(min_value) + " and " +
               FormatValue(max_value);
    return false;
}

bool NumericEditValue::FocusLeft(std::string_view text) {
    return !CheckText(text) && CheckOnExit && RequestRangeMessage();
}

bool NumericEditValue::RequestRangeMessage() {
    if (messagePending_) return false;
    messagePending_ = true;
    return true;
}

void NumericEditValue::ShowText(const std::string&) {}
