/*
 * Keeps the state of one circuit fit and moves it to and from a named parameter set. Parsing an
 * equation creates the model's parameters and gives each a default chosen by the first letter of
 * its name; the constructor does this too, so an object starts out with an equation. A fit then
 * replaces values and errors through accessors that count from 1, while the model counts from 0.
 * Storing and loading share the same cell keys, one row per parameter, and both rebuild the set's
 * index before looking anything up.
 */
#include "analysis/imp_data_definitions.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "parameters/g_database.h"
#include "platform/errors.h"
#include "platform/number_text.h"

namespace {

constexpr std::string_view kDefaultEquation = "R1+R2*C1";
constexpr long double kDefaultMaxchisquare = 0.1L;

// Default value and unit text of a parameter by the first letter of its name; a letter without
// a unit leaves the stored unit as it is.
struct ParameterKindRow {
    char letter;
    double value;
    const char* unit;
};
constexpr ParameterKindRow kParameterKinds[] = {
    {'R', 100.0, "Ohm"}, {'C', 1e-6, "F"}, {'L', 0.001, "H"}, {'W', 1e-6, "1/(Ohm sqrt(Hz)"},
    {'Q', 1e-6, ""},     {'N', 1.0, ""},   {'T', 1.0, ""},    {'O', 1.0, ""},
    {'G', 1.0, ""},      {'t', 1.0, ""},   {'o', 1.0, ""},    {'g', 1.0, ""},
};

// The match is case-sensitive, so 'T' and 't' have rows of their own. The result is null for a
// letter outside the table, which callers must check.
const ParameterKindRow* KindOf(char letter) {
    for (const ParameterKindRow& row : kParameterKinds)
        if (row.letter == letter) return &row;
    return nullptr;
}

// Builds the key of one list cell, with rows counted from 1: column "Par" and row 2 give
// "Fit.Par[2]".
std::string Cell(std::string_view column, std::int32_t row) {
    return "Fit." + std::string(column) + "[" + platform::IntToStr(row) + "]";
}

Tdynamiclistparameters& FitList(Tmethodparameters& set) {
    // The pointer form of the cast gives null both when there is no child set and when the child
    // is of another type, so one check covers both. The set keeps ownership of the list.
    auto* list = dynamic_cast<Tdynamiclistparameters*>(set.ParamByName("Fit").ChildSet.get());
    if (list == nullptr)
        throw std::invalid_argument(
            "cannot store the fit: the parameter set has no \"Fit\" list (use an impedance "
            "analysis set)");
    return *list;
}

}  // namespace

TimpFitdata::TimpFitdata() { SetEquation(kDefaultEquation); }

void TimpFitdata::SetEquation(std::string_view equation) {
    // Parsing comes first because it may throw, and because the loop below needs the new parameter
    // count.
    Model.Parse(equation);
    for (std::int32_t i = 0; i < Model.Count(); ++i) {
        const ParameterKindRow* kind = KindOf(Model.FirstLetter(i));
        Model.Values(i) = kind != nullptr ? kind->value : 1.0;
        Model.Errors(i) = 0.0;
        Model.Fixed(i) = false;
    }
    Chisquare = 0.0L;
    Maxchisquare = kDefaultMaxchisquare;
    Success = false;
    StatusText = "not_fitted";
    Iterations = 0;
    FitStart = 0;
    FitEnd = 0;
    Available = false;
}

// Turns a 1-based parameter number into the model's 0-based entry. With 3 parameters, 3 gives 2, 4
// throws with the range in its text, and 0 throws the plain error.
std::int32_t TimpFitdata::Entry(std::int32_t i) const {
    if (i > Count())
        throw platform::RangeError(platform::IntToStr(i) + " is not within the valid range of 1.." +
                                   platform::IntToStr(Count()));
    if (i < 1) throw platform::RangeError();
    return i - 1;
}

void TimpFitdata::SetValue(std::int32_t i, double value) { Model.Values(Entry(i)) = value; }
double TimpFitdata::GetValue(std::int32_t i) const { return Model.Values(Entry(i)); }
void TimpFitdata::SetError(std::int32_t i, double value) { Model.Errors(Entry(i)) = value; }
bool TimpFitdata::GetFixed(std::int32_t i) const { return Model.Fixed(Entry(i)); }

void TimpFitdata::Assign(const TimpFitdata& source) {
    // Assigning an object to itself must not reach the model's own Assign.
    if (&source == this) return;
    Model.Assign(source.Model);
    Chisquare = source.Chisquare;
    Maxchisquare = source.Maxchisquare;
    Success = source.Success;
    Available = source.Available;
    StatusText = source.StatusText;
    Iterations = source.Iterations;
    FitStart = source.FitStart;
    FitEnd = source.FitEnd;
}

void TimpFitdata::WriteToSet(Tmethodparameters& set) const {
    set.RebuildIndex();
    // Fetched before the first write, so a set without the list throws while its values are still
    // untouched.
    Tdynamiclistparameters& list = FitList(set);
    set.ParamByName("Equation").SetDisplayText(Equation());
    // Narrowed to double, so a long double with more precision does not come back digit for digit.
    set.ParamByName("Chisquare").Working.Value = static_cast<double>(Chisquare);
    set.ParamByName("Maxchisquare").Working.Value = static_cast<double>(Maxchisquare);
    set.ParamByName("Iterations").Working.IntValue = Iterations;
    set.ParamByName("fit start").Working.IntValue = FitStart;
    set.ParamByName("fit end").Working.IntValue = FitEnd;
    set.ParamByName("Success").Working.Flag = Success;
    set.ParamByName("Available").Working.Flag = Available;

    list.SetCount(Count());
    // The row count may just have changed, and the cells below are found by name, so the index has
    // to match the new rows.
    set.RebuildIndex();
    set.ParamByName("Fit").Working.Rows = Count();
    for (std::int32_t i = 1; i <= Count(); ++i) {
        const std::int32_t entry = i - 1;
        Tmethodparameter& name = set.ParamByName(Cell("Par", i));
        name.Working.Text = Model.Strings(entry);
        set.ParamByName(Cell("Value", i)).Working.Value = Model.Values(entry);
        set.ParamByName(Cell("Fixed", i)).Working.Flag = Model.Fixed(entry);
        set.ParamByName(Cell("Error", i)).Working.Value = Model.Errors(entry);
        // An empty name has no first letter, and calling front() on it would be undefined.
        if (name.Working.Text.empty()) continue;
        if (const ParameterKindRow* kind = KindOf(name.Working.Text.front()); kind != nullptr)
            set.ParamByName(Cell("Unit", i)).Working.Text = kind->unit;
    }
}

void TimpFitdata::ReadFromSet(Tmethodparameters& set) {
    set.RebuildIndex();
    const std::int32_t rows = FitList(set).RowCount();
    // Everything is loaded into a local object and moved over at the end, so an exception on the
    // way leaves this one as it was.
    TimpFitdata read;
    // Must precede the other reads, since it resets the figures they fill in.
    read.SetEquation(set.ParamByName("Equation").Working.Text);
    read.Chisquare = set.ParamByName("Chisquare").Working.Value;
    read.Maxchisquare = set.ParamByName("Maxchisquare").Working.Value;
    read.Iterations = set.ParamByName("Iterations").Working.IntValue;
    read.Success = set.ParamByName("Success").Working.Flag;
    // A row number below 1 in a stored set can only mean the whole range.
    read.FitStart = std::max(set.ParamByName("fit start").Working.IntValue, 0);
    read.FitEnd = std::max(set.ParamByName("fit end").Working.IntValue, 0);
    // Drops the parsed parameters so that stored row i lands in entry i - 1, which the assignments
    // in the loop rely on.
    read.Model.Clear();
    for (std::int32_t i = 1; i <= rows; ++i) {
        read.Model.Add(set.ParamByName(Cell("Par", i)).Working.Text);
        read.Model.Values(i - 1) = set.ParamByName(Cell("Value", i)).Working.Value;
        read.Model.Fixed(i - 1) = set.ParamByName(Cell("Fixed", i)).Working.Flag;
        read.Model.Errors(i - 1) = set.ParamByName(Cell("Error", i)).Working.Value;
    }
    *this = std::move(read);
}

std::string FormatFitValue(long double value) {
    return platform::FloatToStrF(value, platform::FloatFormat::Exponent, 7, 2);
}
