/*
 * Reads parameter values straight from the Working record of a method's parameters and turns some
 * into text or bytes. One group of calls starts at a set and looks the path up with ParamByName;
 * the other starts at a parameter and goes through ChildByName, which picks the child set or a
 * default. The typed readers return one field without looking at Kind, so the caller must ask for
 * the type the parameter has.
 */
#include "instrument/method_set_values.h"

#include "parameters/g_database.h"
#include "parameters/method_text.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace method_set_values {

std::int32_t ValueAt(Tmethodparameters& set, std::int32_t position) {
    // Tested before Param is called, so position 0 or Count() + 1 gives 0 without a lookup, while
    // Count() itself is valid.
    if (position < 1 || position > set.Count()) return 0;
    return WholeValue(set.Param(position));
}

std::int32_t WholeValue(const Tmethodparameter& parameter) {
    const p_parrecord& r = parameter.Working;
    switch (r.Kind) {
        case ParameterKind::Choice:
            return r.Index;
        case ParameterKind::Integer:
            return r.IntValue;
        case ParameterKind::ListCount:
            return r.Rows;
        case ParameterKind::Boolean:
            return r.Flag ? 1 : 0;
        // These kinds have no whole number. Their 0 can't be told from a first choice, a switch
        // that is off or an empty list.
        case ParameterKind::Float:
        case ParameterKind::String:
        case ParameterKind::Group:
        case ParameterKind::Curve:
        case ParameterKind::CurveList:
            return 0;
    }
    return 0;
}

Tmethodparameter& ChildByName(Tmethodparameter& parameter, std::string_view path) {
    if (parameter.ChildSet) return parameter.ChildSet->ParamByName(path);
    // Reached only without a child set; an installed hook takes precedence over
    // DefaultParameterByName.
    const ParameterFramework& framework = ProgramParameterFramework();
    if (framework.DefaultParameterHook) return framework.DefaultParameterHook(path);
    return DefaultParameterByName(path);
}

long double ChildFloat(Tmethodparameter& parameter, std::string_view path) {
    return ChildByName(parameter, path).Working.Value;
}

std::int32_t ChildInteger(Tmethodparameter& parameter, std::string_view path) {
    return ChildByName(parameter, path).Working.IntValue;
}

bool ChildSwitch(Tmethodparameter& parameter, std::string_view path) {
    return ChildByName(parameter, path).Working.Flag;
}

std::int32_t ChildChoice(Tmethodparameter& parameter, std::string_view path) {
    return ChildByName(parameter, path).Working.Index;
}

std::string CellName(std::string_view column, std::int32_t row) {
    return std::string(column) + "[" + std::to_string(row) + "]";
}

long double FloatValue(Tmethodparameters& set, std::string_view path) {
    return set.ParamByName(path).Working.Value;
}

std::int32_t IntegerValue(Tmethodparameters& set, std::string_view path) {
    return set.ParamByName(path).Working.IntValue;
}

bool SwitchValue(Tmethodparameters& set, std::string_view path) {
    return set.ParamByName(path).Working.Flag;
}

std::int32_t ChoiceValue(Tmethodparameters& set, std::string_view path) {
    return set.ParamByName(path).Working.Index;
}

// The number comes from the argument; parameter supplies only the pattern, prefix and unit, so its
// own stored value plays no part.
std::string DisplayValueText(const Tmethodparameter& parameter, long double value) {
    const p_parrecord& r = parameter.Working;
    return platform::FormatFloat(r.Format,
                                 PrefixedFromValue(static_cast<double>(value), r.Prefix)) +
           " " + parameter.UnitText();
}

std::uint8_t CheckedByte(std::int32_t value) {
    // Tested while still 32 bits wide: after the cast 256 would pass as 0 and -1 as 255.
    if (value < 0 || value > 255) throw platform::RangeError();
    return static_cast<std::uint8_t>(value);
}

}  // namespace method_set_values
