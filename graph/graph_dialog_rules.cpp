/*
 * Converts between stored graph settings and what the dialog controls hold. Angles and sizes go
 * out through one rounding helper and come back by plain division, so a setting between two whole
 * positions returns as the nearest one. An axis goes out through AxisFormFor and back through
 * ApplyAxisForm, which relies on the item and fixedTransform values the first one filled in.
 */
#include "graph/graph_dialog_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graph/z_pars.h"
#include "platform/number_text.h"
#include "platform/rounding.h"

namespace {

constexpr long double kDegreesPerRadian = 180 / std::numbers::pi_v<long double>;
constexpr long double kPercentPerSizeUnit = 2.5L;
// Far beyond any control's range, and safely inside a 32-bit position.
constexpr long double kPositionLimit = 1e6L;
constexpr const char* kFixedTransformText = "fixed transform";

// NaN is sorted out first, because std::clamp passes it through and casting it to an integer is
// undefined. Infinities end at plus or minus 1000000.
std::int32_t Position(long double v) {
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(
        platform::Round(std::clamp(v, -kPositionLimit, kPositionLimit)));
}

}  // namespace

std::int32_t AngleToTrackPosition(long double angleRadians) {
    return Position(-angleRadians * kDegreesPerRadian);
}

long double TrackPositionToAngle(std::int32_t position) {
    return -static_cast<long double>(position) / kDegreesPerRadian;
}

std::string AngleTrackLabel(std::int32_t position) { return platform::IntToStr(position) + " deg"; }

std::int32_t SizeToPercentPosition(long double size) {
    return Position(size * kPercentPerSizeUnit);
}

// A size of 33.3 shows as 83 (from 83.25) and comes back as 33.2.
long double PercentPositionToSize(std::int32_t position) {
    return static_cast<long double>(position) / kPercentPerSizeUnit;
}

std::int32_t ContourReferenceItem(std::int32_t contourindex) {
    return contourindex >= 1 &&
                   contourindex <= static_cast<std::int32_t>(kContourReferenceItems.size())
               ? contourindex - 1
               : -1;
}

AxisFormValues AxisFormFor(const Taxisparameters& axis) {
    AxisFormValues form;
    form.automatic = axis.autoscale;
    const auto ordinal = static_cast<std::int32_t>(axis.transform);
    form.fixedTransform = ordinal >= static_cast<std::int32_t>(kAxisTypeItems.size());
    form.item = form.fixedTransform ? -1 : ordinal;
    form.expression = form.fixedTransform ? kFixedTransformText : axis.userexpression;
    form.minText = platform::FloatToStr(axis.min);
    form.maxText = platform::FloatToStr(axis.max);
    return form;
}

void ApplyAxisForm(const AxisFormValues& form, Taxisparameters& axis) {
    // Both numbers first, so that a bad one leaves the whole axis as it was.
    const long double min = platform::StrToFloat(form.minText);
    const long double max = platform::StrToFloat(form.maxText);
    axis.autoscale = form.automatic;
    // When this is skipped, the expression stays too, so the placeholder "fixed transform" does
    // not end up in userexpression.
    if (!form.fixedTransform && form.item >= 0 &&
        form.item < static_cast<std::int32_t>(kAxisTypeItems.size())) {
        axis.transform = static_cast<ttransform>(form.item);
        axis.userexpression = form.expression;
    }
    axis.min = min;
    axis.max = max;
}
