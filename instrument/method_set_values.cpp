#include "instrument/method_set_values.h"

#include "parameters/g_database.h"
#include "platform/errors.h"

namespace method_set_values {

std::int32_t ValueAt(Tmethodparameters& set, std::int32_t position) {
    if (position < 1 || position > set.Count()) return 0;
    const p_parrecord& r = set.Param(position).Working;
    switch (r.Kind) {
        case ParameterKind::Choice:
            return r.Index;
        case ParameterKind::Integer:
            return r.IntValue;
        case ParameterKind::ListCount:
            return r.Rows;
        case ParameterKind::Boolean:
            return r.Flag ? 1 : 0;
        case ParameterKind::Float:
        case ParameterKind::String:
        case ParameterKind::Group:
        case ParameterKind::Curve:
        case ParameterKind::CurveList:
            return 0;
    }
    return 0;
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

std::uint8_t CheckedByte(std::int32_t value) {
    if (value < 0 || value > 255) throw platform::RangeError();
    return static_cast<std::uint8_t>(value);
}

}  // namespace method_set_values
