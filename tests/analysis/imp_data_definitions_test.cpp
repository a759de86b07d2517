/*
 * Pins down how a fit data set for impedance data behaves: its defaults, its reset on a new
 * equation, its index checks, its copying, and the text form of fit values. StoredFit builds one
 * filled fit, and ExpectSameFit compares two fits field by field; the copy test and the round trip
 * through a parameter set's text rely on both. The tests that use parameter sets run in a fixture
 * that installs the set factories before each body. They write a fit into a set, in places alter
 * the set, and then read it back or let the read fail.
 */
#include "analysis/imp_data_definitions.h"

#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "parameters/g_database.h"
#include "parameters/g_parametersets.h"
#include "platform/errors.h"
#include "tests/analysis/impedance_test_support.h"
#include "tests/parameters/parameter_test_support.h"

namespace {

using analysis_test::ModelNames;
using testing::ElementsAreArray;
using testing::StrEq;
using testing::Throws;
using testing::ThrowsMessage;

// Decimals of at most 15 digits, which the set's text keeps exactly.
constexpr double kValues[] = {12.5, 480, 30, 3.5e-7, 0.82};
// Entry i - 1 belongs to parameter i, as in kValues. StoredFit's equation gives the five
// parameters R1, R2, W1, Q1 and N1, in that order, so both arrays need five entries.
constexpr double kErrors[] = {0.125, 4.8, 0.3, 3.5e-9, 0.0082};

// A fit whose every field differs from the defaults.
TimpFitdata StoredFit() {
    TimpFitdata fit;
    // Has to come first: SetEquation rebuilds the parameter list and puts values, errors, fixed
    // flags and the fit's results back to their defaults, so anything set before it would be lost.
    fit.SetEquation("R1+R2*Q1+W1");
    for (std::int32_t i = 1; i <= fit.Count(); ++i) {
        fit.SetValue(i, kValues[i - 1]);
        fit.SetError(i, kErrors[i - 1]);
    }
    // Model counts from 0, whereas SetValue, SetError and GetFixed count from 1, so this fixes R2.
    fit.Model.Fixed(1) = true;
    fit.Chisquare = 0.0125;  // kept as the double the set stores
    fit.Maxchisquare = 0.05;
    fit.Success = true;
    fit.Available = true;
    fit.StatusText = "succesful_fit";
    fit.Iterations = 23;
    fit.FitStart = 2;
    fit.FitEnd = 58;
    return fit;
}

// Every field but Available and the status, which a stored set does not give back.
void ExpectSameFit(const TimpFitdata& actual, const TimpFitdata& expected) {
    EXPECT_EQ(actual.Equation(), expected.Equation());
    EXPECT_THAT(ModelNames(actual.Model), ElementsAreArray(ModelNames(expected.Model)));
    for (std::int32_t i = 1; i <= expected.Count(); ++i) {
        SCOPED_TRACE(i);
        // Exact equality, not a tolerance: the chosen decimals must come back from the set's text
        // as the very same doubles.
        EXPECT_EQ(actual.GetValue(i), expected.GetValue(i));
        EXPECT_EQ(actual.Model.Errors(i - 1), expected.Model.Errors(i - 1));
        EXPECT_EQ(actual.GetFixed(i), expected.GetFixed(i));
    }
    EXPECT_EQ(actual.Chisquare, expected.Chisquare);
    EXPECT_EQ(actual.Maxchisquare, expected.Maxchisquare);
    EXPECT_EQ(actual.Success, expected.Success);
    EXPECT_EQ(actual.Iterations, expected.Iterations);
    EXPECT_EQ(actual.FitStart, expected.FitStart);
    EXPECT_EQ(actual.FitEnd, expected.FitEnd);
}

TEST(TimpFitdata, ANewSetHoldsTheDefaultCircuit) {
    const TimpFitdata fit;
    EXPECT_EQ(fit.Equation(), "R1+R2*C1");
    EXPECT_THAT(ModelNames(fit.Model), ElementsAreArray({"R1", "R2", "C1"}));
    EXPECT_EQ(fit.GetValue(1), 100.0);
    EXPECT_EQ(fit.GetValue(2), 100.0);
    EXPECT_EQ(fit.GetValue(3), 1e-6);
    // The limit is compared with the long double literal; where long double is wider than double,
    // a default written as the double 0.1 would not be equal.
    EXPECT_EQ(fit.Maxchisquare, 0.1L);
    EXPECT_EQ(fit.Chisquare, 0.0L);
    EXPECT_EQ(fit.StatusText, "not_fitted");
    EXPECT_FALSE(fit.Success);
    EXPECT_FALSE(fit.Available);
    EXPECT_EQ(fit.Iterations, 0);
    EXPECT_EQ(fit.FitStart, 0);
    EXPECT_EQ(fit.FitEnd, 0);
}

TEST(TimpFitdata, SetEquationGivesEveryParameterTheDefaultOfItsLetter) {
    TimpFitdata fit;
    // These fields are moved off their defaults first, so that the checks at the end prove a reset
    // and not just untouched fields.
    fit.Chisquare = 3;
    fit.StatusText = "succesful_fit";
    fit.Available = true;
    fit.FitStart = 4;
    fit.Model.Errors(0) = 5;
    fit.Model.Fixed(0) = true;
    fit.SetEquation("R1+C1+L1+W1+Q1+T1+O1+G1");
    // Eight elements give twelve parameters, because Q, T, O and G each bring a second one: N1,
    // t1, o1 and g1.
    EXPECT_THAT(ModelNames(fit.Model), ElementsAreArray({"R1", "C1", "L1", "W1", "Q1", "N1", "T1",
                                                         "t1", "O1", "o1", "G1", "g1"}));
    // Matched to the names above by position, so a change in the parameter order has to be made in
    // both lists.
    const double defaults[] = {100, 1e-6, 0.001, 1e-6, 1e-6, 1, 1, 1, 1, 1, 1, 1};
    for (std::int32_t i = 1; i <= fit.Count(); ++i) {
        SCOPED_TRACE(fit.Model.Strings(i - 1));
        EXPECT_EQ(fit.GetValue(i), defaults[i - 1]);
        EXPECT_EQ(fit.Model.Errors(i - 1), 0.0);
        EXPECT_FALSE(fit.GetFixed(i));
    }
    EXPECT_EQ(fit.Chisquare, 0.0L);
    EXPECT_EQ(fit.StatusText, "not_fitted");
    EXPECT_FALSE(fit.Available);
    EXPECT_EQ(fit.FitStart, 0);
}

TEST(TimpFitdata, IndexesOutsideTheParametersAreRangeErrors) {
    TimpFitdata fit;
    // The default circuit has three parameters, which makes 4 the first index past the end.
    const auto valid = StrEq("4 is not within the valid range of 1..3");
    EXPECT_THAT([&] { fit.GetValue(4); }, ThrowsMessage<platform::RangeError>(valid));
    EXPECT_THAT([&] { fit.SetValue(4, 1); }, ThrowsMessage<platform::RangeError>(valid));
    EXPECT_THAT([&] { fit.SetError(4, 1); }, ThrowsMessage<platform::RangeError>(valid));
    EXPECT_THAT([&] { fit.GetFixed(4); }, ThrowsMessage<platform::RangeError>(valid));
    // Index 0 raises the same exception type but with the general message, which names no range.
    EXPECT_THAT([&] { fit.GetValue(0); },
                ThrowsMessage<platform::RangeError>(StrEq("Range check error")));
    fit.SetValue(3, 2e-6);
    fit.SetError(3, 1e-8);
    EXPECT_EQ(fit.GetValue(3), 2e-6);
    EXPECT_EQ(fit.Model.Errors(2), 1e-8);
}

TEST(TimpFitdata, AssignCopiesEveryField) {
    const TimpFitdata source = StoredFit();
    TimpFitdata copy;
    // Starting from a one-parameter circuit makes Assign replace the parameter list too, from one
    // entry to five, and not only the values.
    copy.SetEquation("L1");
    copy.Assign(source);
    ExpectSameFit(copy, source);
    EXPECT_TRUE(copy.Available);
    EXPECT_EQ(copy.StatusText, "succesful_fit");
}

TEST(FormatFitValue, SevenSignificantDigitsInExponentForm) {
    struct Case {
        long double value;
        const char* text;
    };
    // Covers rounding as well as layout: 1234567.89 rounds up to 1.234568E+06, 9.9999996e-10
    // carries over into the next power of ten, and 1e120 needs a third exponent digit.
    const Case cases[] = {
        {100, "1.000000E+02"},     {0.000123L, "1.230000E-04"},   {-2.5e-7L, "-2.500000E-07"},
        {0, "0.000000E+00"},       {1234567.89L, "1.234568E+06"}, {9.9999996e-10L, "1.000000E-09"},
        {1e120L, "1.000000E+120"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFitValue(c.value), c.text);
}

class FitDataSets : public parameter_test::ProgramStateTest {
protected:
    void SetUp() override { InstallParameterSetFactories(ProgramParameterFramework()); }
};

TEST_F(FitDataSets, WriteStoresEveryKeyAndAUnitByLetter) {
    Timpedanceanalysisparameters set;
    StoredFit().WriteToSet(set);
    EXPECT_EQ(set.ParamByName("Equation").Working.Text, "R1+R2*Q1+W1");
    EXPECT_EQ(set.ParamByName("Chisquare").Working.Value, 0.0125);
    EXPECT_EQ(set.ParamByName("Iterations").Working.IntValue, 23);
    EXPECT_EQ(set.ParamByName("fit end").Working.IntValue, 58);
    EXPECT_TRUE(set.ParamByName("Available").Working.Flag);
    EXPECT_EQ(set.ParamByName("Fit").Working.Rows, 5);
    struct Row {
        const char* par;
        double value;
        bool fixed;
        const char* unit;
    };
    // Model order, not equation order: W1 stands before Q1 although the equation names Q1 first.
    const Row rows[] = {
        {"R1", 12.5, false, "Ohm"}, {"R2", 480, true, "Ohm"}, {"W1", 30, false, "1/(Ohm sqrt(Hz)"},
        {"Q1", 3.5e-7, false, ""},  {"N1", 0.82, false, ""},
    };
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        // Carries the closing bracket, so that for i = 1 the names become "Fit.Par[1]",
        // "Fit.Value[1]" and so on; rows count from 1 in the set and from 0 in the arrays here.
        const std::string n = std::to_string(i) + "]";
        EXPECT_EQ(set.ParamByName("Fit.Par[" + n).Working.Text, rows[i - 1].par);
        EXPECT_EQ(set.ParamByName("Fit.Value[" + n).Working.Value, rows[i - 1].value);
        EXPECT_EQ(set.ParamByName("Fit.Error[" + n).Working.Value, kErrors[i - 1]);
        EXPECT_EQ(set.ParamByName("Fit.Fixed[" + n).Working.Flag, rows[i - 1].fixed);
        EXPECT_EQ(set.ParamByName("Fit.Unit[" + n).Working.Text, rows[i - 1].unit);
    }
}

TEST_F(FitDataSets, AStoredFitReadsBackThroughTheSetTextButNotAvailableOrStatus) {
    Timpedanceanalysisparameters written;
    StoredFit().WriteToSet(written);
    std::string text;
    written.SaveToStream(text);
    Timpedanceanalysisparameters loaded;
    loaded.LoadFromStream(text);

    TimpFitdata fit;
    fit.ReadFromSet(loaded);
    ExpectSameFit(fit, StoredFit());
    // The written set does hold Available as true, as the test above shows, yet the read does not
    // take it over.
    EXPECT_FALSE(fit.Available);
    EXPECT_EQ(fit.StatusText, "not_fitted");
}

TEST_F(FitDataSets, ReadTakesTheStoredNamesAndARangeBelowOneAsWhole) {
    Timpedanceanalysisparameters set;
    StoredFit().WriteToSet(set);
    // Only the equation changes while the five rows stay. Names derived from "R1+C1" would be two,
    // so finding five shows that they come from the rows.
    set.ParamByName("Equation").Working.Text = "R1+C1";
    // Both ends are below one and differ from each other; each must come back as 0, not as the
    // stored number.
    set.ParamByName("fit start").Working.IntValue = -2;
    set.ParamByName("fit end").Working.IntValue = -7;
    TimpFitdata fit;
    fit.ReadFromSet(set);
    EXPECT_EQ(fit.Equation(), "R1+C1");
    EXPECT_THAT(ModelNames(fit.Model), ElementsAreArray({"R1", "R2", "W1", "Q1", "N1"}));
    EXPECT_EQ(fit.FitStart, 0);
    EXPECT_EQ(fit.FitEnd, 0);
}

TEST_F(FitDataSets, AFailedReadLeavesTheFitAsItWas) {
    Timpedanceanalysisparameters tooMany;
    tooMany.RebuildIndex();
    // The set keeps ownership of the child and list only points into it. The cast gives null for a
    // child of another type, and the assertion then ends the test before the pointer is used.
    auto* list = dynamic_cast<Tdynamiclistparameters*>(tooMany.ParamByName("Fit").ChildSet.get());
    ASSERT_NE(list, nullptr);
    list->SetCount(33);
    Tcorrosionanalysisparameters noFitList;
    struct Case {
        const char* name;
        Tmethodparameters* set;
    };
    for (const Case& c : {Case{"33 rows", &tooMany}, Case{"no Fit list", &noFitList}}) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so that one failed read cannot affect the next.
        TimpFitdata fit = StoredFit();
        if (c.set == &tooMany) {
            EXPECT_THAT([&] { fit.ReadFromSet(*c.set); }, Throws<platform::RangeError>());
        } else {
            EXPECT_THAT([&] { fit.ReadFromSet(*c.set); }, Throws<std::invalid_argument>());
            EXPECT_THAT([&] { fit.WriteToSet(*c.set); }, Throws<std::invalid_argument>());
        }
        // A read that filled the fit row by row before throwing would show up here as a mix of old
        // and new fields.
        EXPECT_EQ(fit.Equation(), "R1+R2*Q1+W1");
        EXPECT_EQ(fit.GetValue(1), 12.5);
        EXPECT_EQ(fit.Iterations, 23);
        EXPECT_TRUE(fit.Available);
    }
}

}  // namespace
