#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Tmethodparameter;
class Tmethodparameters;

// Values of a method set as the instrument link's rules read them. A path names a parameter as
// Tmethodparameters::ParamByName finds it: the parameter itself while it is indexed, else the
// default of the main-table parameter of that name. Each call reads the value at once, because
// the default comes from one scratch parameter that the next lookup overwrites.
namespace method_set_values {

// "Method", "Technique" and "Dconfig" are the first three parameters of every method set.
inline constexpr std::int32_t kMethodPosition = 1;
inline constexpr std::int32_t kTechniquePosition = 2;
inline constexpr std::int32_t kDconfigPosition = 3;

// The value of the top-level parameter at position (1-based) as a whole number: the choice
// index, the integer, the row count or the switch (0 or 1). 0 for other kinds and for a
// position beyond the set, which is not grown.
std::int32_t ValueAt(Tmethodparameters& set, std::int32_t position);
// The same whole number of one parameter.
std::int32_t WholeValue(const Tmethodparameter& parameter);

// The parameter that path names in parameter's child set, found as ParamByName finds it (the
// child set's index must be current); without a child set, the default of that name.
Tmethodparameter& ChildByName(Tmethodparameter& parameter, std::string_view path);
long double ChildFloat(Tmethodparameter& parameter, std::string_view path);
std::int32_t ChildInteger(Tmethodparameter& parameter, std::string_view path);
bool ChildSwitch(Tmethodparameter& parameter, std::string_view path);
// The 0-based choice index; -1 when nothing is selected.
std::int32_t ChildChoice(Tmethodparameter& parameter, std::string_view path);
// The name of a list cell: column + "[" + row + "]", as in "E[3]".
std::string CellName(std::string_view column, std::int32_t row);

long double FloatValue(Tmethodparameters& set, std::string_view path);
std::int32_t IntegerValue(Tmethodparameters& set, std::string_view path);
bool SwitchValue(Tmethodparameters& set, std::string_view path);
// The 0-based choice index; -1 when nothing is selected.
std::int32_t ChoiceValue(Tmethodparameters& set, std::string_view path);

// value (in base units) as the method grid writes the parameter, in its display unit and
// pattern, then a blank and the unit: "0.333 mV" for "E step".
std::string DisplayValueText(const Tmethodparameter& parameter, long double value);

// value as a byte; throws platform::RangeError outside 0..255.
std::uint8_t CheckedByte(std::int32_t value);

}  // namespace method_set_values
