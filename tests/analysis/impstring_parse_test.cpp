/*
 * Checks how a circuit equation such as R1+R2*C1 becomes a list of named parameters and then a
 * complex impedance at one frequency. Parsing only collects names and keeps the text;
 * EvaluateCircuit works through that text and takes the values from the list by name, so malformed
 * text passes the first step and fails in the second. Values belong to entry numbers and outlive a
 * new parse, which several tests rely on. The last test holds CircuitForm, built once from text
 * and list, against repeated whole evaluations.
 */
#include "analysis/impstring_parse.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/checked_math.h"
#include "platform/errors.h"
#include "tests/analysis/data/fit_reference.h"
#include "tests/analysis/impedance_test_support.h"

namespace {

using analysis_test::ModelNames;
using testing::ElementsAreArray;
using testing::StrEq;
using testing::Throws;
using testing::ThrowsMessage;

Tmodeltermlist Parsed(const std::string& equation) {
    Tmodeltermlist list;
    list.Parse(equation);
    return list;
}

TEST(Modeltermlist, ParseListsNamesByKindInOrderOfAppearance) {
    struct Case {
        const char* equation;
        std::vector<std::string> names;
    };
    // Order goes by kind first and by place in the text only within a kind, so L1+C1*W1+R1 starts
    // with R1. Q, T, O and G bring a companion entry right behind them (N, t, o, g). A name takes
    // one digit, so R12 yields R1, and letters that are no element, r and X here, add nothing.
    const Case cases[] = {
        {"R1+R2*C1", {"R1", "R2", "C1"}},
        {"R1+R2*Q1+T1", {"R1", "R2", "Q1", "N1", "T1", "t1"}},
        {"L1+C1*W1+R1", {"R1", "C1", "L1", "W1"}},
        {"G1*O1+R1", {"R1", "O1", "o1", "G1", "g1"}},
        // The companion counts the elements of a kind; Q2 comes first, so it gets N1.
        {"Q2+Q1", {"Q2", "N1", "Q1", "N2"}},
        {"R12", {"R1"}},
        {"(R1+C1", {"R1", "C1"}},
        {"r1+X1", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        const Tmodeltermlist list = Parsed(c.equation);
        EXPECT_THAT(ModelNames(list), ElementsAreArray(c.names));
        EXPECT_EQ(list.Equation(), c.equation);
    }
}

TEST(Modeltermlist, ParseKeepsValuesAndAssignCopiesThemByEntry) {
    Tmodeltermlist source = Parsed("R1+R2*C1");
    for (std::int32_t i = 0; i < 3; ++i) {
        source.Values(i) = 10.0 * (i + 1);
        source.Errors(i) = 0.5 * (i + 1);
        source.Fixed(i) = i == 1;
    }
    source.Parse("R1+C1");
    EXPECT_EQ(source.Values(1), 20.0);  // entry 1 is C1 now and keeps the value of entry 1

    Tmodeltermlist copy = Parsed("Q1");
    // Q1 makes two entries, Q1 and N1, so entry 5 lies beyond the count of both lists.
    copy.Values(5) = 99.0;
    copy.Assign(source);
    EXPECT_THAT(ModelNames(copy), ElementsAreArray({"R1", "C1"}));
    EXPECT_EQ(copy.Equation(), "R1+C1");
    EXPECT_EQ(copy.Values(0), 10.0);
    EXPECT_EQ(copy.Values(1), 20.0);
    EXPECT_EQ(copy.Errors(1), 1.0);
    EXPECT_TRUE(copy.Fixed(1));
    EXPECT_EQ(copy.Values(5), 99.0);  // beyond the count nothing is copied
}

TEST(Modeltermlist, ThirtyThreeNamesFailAndLeaveTheListAsItWas) {
    std::string equation = "R1";
    // Repeated names each take an entry of their own, so this is one more than the list has room
    // for.
    for (int i = 1; i < 33; ++i) equation += "+R1";
    Tmodeltermlist list = Parsed("R1+Q1");
    EXPECT_THAT([&] { list.Parse(equation); }, Throws<platform::RangeError>());
    EXPECT_EQ(list.Equation(), "R1+Q1");
    EXPECT_THAT(ModelNames(list), ElementsAreArray({"R1", "Q1", "N1"}));

    equation.resize(equation.size() - 3);  // 32 names fit
    list.Parse(equation);
    EXPECT_EQ(list.Count(), 32);
    EXPECT_THAT([&] { list.Add("C1"); }, Throws<platform::RangeError>());
}

TEST(Modeltermlist, NamesAreCaseSensitiveAndUnknownNamesAreRangeErrors) {
    Tmodeltermlist list = Parsed("T1");
    list.SetValueByName("T1", 3);
    list.SetValueByName("t1", 2);
    EXPECT_EQ(list.GetValueByName("T1"), 3);
    EXPECT_EQ(list.GetValueByName("t1"), 2);
    EXPECT_EQ(list.FirstLetter(1), 't');
    EXPECT_THAT([&] { list.GetValueByName("R1"); }, Throws<platform::RangeError>());
    EXPECT_THAT([&] { list.SetValueByName("N1", 1); }, Throws<platform::RangeError>());
    // Strings is bounded by the count, 2 here, whereas Values is bounded by the 32 entries there
    // is room for.
    EXPECT_THAT([&] { list.Strings(2); }, Throws<platform::RangeError>());
    EXPECT_THAT([&] { list.Values(32); }, Throws<platform::RangeError>());
}

TEST(EvaluateCircuit, AgreesWithTheCircuitWrittenOutInNumpy) {
    for (const fit_reference::EquationCase& c : fit_reference::kEquations) {
        SCOPED_TRACE(c.equation);
        Tmodeltermlist list = Parsed(c.equation);
        for (const fit_reference::NamedValue& v : c.values)
            if (v.name != nullptr) list.SetValueByName(v.name, static_cast<double>(v.value));
        const TComplex z = EvaluateCircuit(list, c.f, false);
        // The reference is computed in double: a few units of its last place.
        const long double tolerance = 1e-14L * std::hypot(c.re, c.im);
        // Both parts are held to the tolerance of the modulus, so a part near 0 beside a large one
        // is not judged on its own scale.
        EXPECT_NEAR(z.Re, c.re, tolerance);
        EXPECT_NEAR(z.Im, c.im, tolerance);
    }
}

TEST(EvaluateCircuit, MalformedEquationsRaiseTheParserErrors) {
    struct Case {
        const char* equation;
        const char* message;
    };
    // The "invalid operation" message quotes only the part being evaluated: for R1+(R2)XC1 it
    // leaves out the R1+.
    const Case cases[] = {
        {"R1+R2*", "syntax error"},        // a trailing "*" splits off an empty part
        {"R1+*C1", "improper parameter"},  // "*C1" starts with an operator that does not count
        {"(R1+C1", "missing ')'"},
        {"R1+(R2*C1", "missing ')'"},
        {"X1", "improper parameter"},
        {"R", "syntax error"},
        {"", "syntax error"},
        {"()", "syntax error"},
        {"R1(R2*C1)", "syntax error"},  // a bracket closing the text right after an element
        {"(R1)XR2", "invalid operation (R1)XR2"},
        {"R1+(R2)XC1", "invalid operation (R2)XC1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equation);
        Tmodeltermlist list = Parsed(c.equation);
        // Non-zero values keep an element such as C1 from raising a division by zero before the
        // parser error is reached.
        for (std::int32_t i = 0; i < list.Count(); ++i) list.Values(i) = 1e-3;
        EXPECT_THAT([&] { EvaluateCircuit(list, 10, false); },
                    ThrowsMessage<EparserError>(StrEq(c.message)));
    }
}

TEST(EvaluateCircuit, EquationsOfManyThousandPartsRaiseInsteadOfOverrunningTheStack) {
    // Such equations come only from a damaged or made-up file: a list holds 32 names.
    std::string chain = "R1";
    // X1 adds a part but no name, so Parse finds R1 alone and stays within its 32 names however
    // long the text grows.
    for (int k = 0; k < 40'000; ++k) chain += "+X1";
    std::string leftDeep(40'000, '(');
    leftDeep += "R1";
    for (int k = 0; k < 40'000; ++k) leftDeep += ")+X1";
    const std::string brackets = std::string(40'000, '(') + "R1" + std::string(40'000, ')');
    // The shapes are a flat sum, brackets nested in the left part, and brackets around one
    // element. The last is well formed, so its nesting alone gets it refused.
    for (const std::string& equation : {chain, leftDeep, brackets}) {
        Tmodeltermlist list = Parsed(equation);
        for (std::int32_t i = 0; i < list.Count(); ++i) list.Values(i) = 1e-3;
        EXPECT_THROW(EvaluateCircuit(list, 10, false), EparserError);
    }
    // Brackets a person might add are not refused.
    Tmodeltermlist list = Parsed(std::string(200, '(') + "R1" + std::string(200, ')'));
    list.SetValueByName("R1", 5);
    EXPECT_EQ(EvaluateCircuit(list, 10, false).Re, 5.0L);
}

TEST(EvaluateCircuit, ErrorsArriveInTheOrderOfEvaluation) {
    Tmodeltermlist list = Parsed("C1+X1");
    list.SetValueByName("C1", 0);
    EXPECT_THAT([&] { EvaluateCircuit(list, 10, false); }, Throws<DivisionByZeroError>());
    // C1 is entry 0 in both equations and keeps its 0, so both errors are possible again and only
    // their order has changed.
    list.Parse("X1+C1");
    EXPECT_THAT([&] { EvaluateCircuit(list, 10, false); },
                ThrowsMessage<EparserError>(StrEq("improper parameter")));
    // The left and right parts are evaluated before the operator between them is judged.
    list.Parse("(R1)XC1");
    // C1 is entry 1 now, behind R1, so its 0 has to be set again.
    list.SetValueByName("C1", 0);
    EXPECT_THAT([&] { EvaluateCircuit(list, 10, false); }, Throws<DivisionByZeroError>());
    // An element whose names the list does not hold is a range error.
    list.Parse("R1+Q1");
    // Clear drops the names but not the equation, so the circuit still asks for N1, which the list
    // no longer has.
    list.Clear();
    list.Add("R1");
    list.Add("Q1");
    EXPECT_THAT([&] { EvaluateCircuit(list, 10, false); }, Throws<platform::RangeError>());
    // Two elements in parallel whose sum is 0.
    list.Parse("R1*R2");
    list.SetValueByName("R1", 5);
    list.SetValueByName("R2", -5);
    EXPECT_THAT([&] { EvaluateCircuit(list, 10, false); }, Throws<InvalidOperationError>());
}

TEST(EvaluateCircuit, FitFormTakesTheExponentAsOneOverMagnitudePlusOne) {
    Tmodeltermlist plain = Parsed("R1+Q1");
    plain.SetValueByName("R1", 20);
    plain.SetValueByName("Q1", 4e-6);
    plain.SetValueByName("N1", 0.8);
    const TComplex expected = EvaluateCircuit(plain, 300, false);
    // 1 / (0.25 + 1) = 0.8, the exponent of the plain list; the sign of the stored number must not
    // matter.
    for (double stored : {0.25, -0.25}) {
        SCOPED_TRACE(stored);
        Tmodeltermlist fitForm = plain;
        fitForm.SetValueByName("N1", stored);
        const TComplex z = EvaluateCircuit(fitForm, 300, true);
        // 0.8 stored as a double and 1 / 1.25 worked out during evaluation can differ in the last
        // digits, hence a tolerance.
        EXPECT_NEAR(z.Re, expected.Re, 1e-15L * std::fabs(expected.Re));
        EXPECT_NEAR(z.Im, expected.Im, 1e-15L * std::fabs(expected.Im));
    }
}

TEST(CircuitForm, TrialsGiveWhatAWholeEvaluationGives) {
    // R1 appears twice, so its trial must reach both places; the second entry named R1 is
    // never looked up.
    Tmodeltermlist list = Parsed("R1+R1*Q1+(R2+W1)*C1");
    ASSERT_THAT(ModelNames(list), ElementsAreArray({"R1", "R1", "R2", "C1", "W1", "Q1", "N1"}));
    // In entry order; the last, N1 = 0.25, is in fit form and stands for an exponent of 0.8.
    const std::array<double, 7> values = {50, 50, 30, 8e-6, 12, 2e-5, 0.25};
    for (std::size_t i = 0; i < values.size(); ++i)
        list.Values(static_cast<std::int32_t>(i)) = values[i];
    const CircuitForm form(list.Equation(), list);
    Tmodeltermlist::ValueArray working = list.AllValues();
    std::array<double, 7> trialValues{};
    for (std::size_t k = 0; k < trialValues.size(); ++k) trialValues[k] = working[k] * 1.25;
    TComplex base;
    std::array<TComplex, 7> trials;
    CircuitForm::Workspace workspace;
    form.EvaluateWithTrials(working, trialValues, 40, true, base, trials, workspace);

    EXPECT_EQ(working, list.AllValues());
    const TComplex whole = EvaluateCircuit(list, 40, true);
    // Exact equality is asked for, here and for the trials: the form has to round just as the
    // whole evaluation does.
    EXPECT_EQ(base.Re, whole.Re);
    EXPECT_EQ(base.Im, whole.Im);
    for (std::size_t k = 0; k < trials.size(); ++k) {
        SCOPED_TRACE(list.Strings(static_cast<std::int32_t>(k)));
        // A fresh copy each round keeps earlier steps out. For k = 1, the second R1, the step has
        // no effect and the trial equals the base.
        Tmodeltermlist stepped = list;
        stepped.Values(static_cast<std::int32_t>(k)) = trialValues[k];
        const TComplex expected = EvaluateCircuit(stepped, 40, true);
        EXPECT_EQ(trials[k].Re, expected.Re);
        EXPECT_EQ(trials[k].Im, expected.Im);
    }

    // A trial that fails raises the error of the whole evaluation and restores the values.
    trialValues[3] = 0;  // C1
    EXPECT_THAT(
        [&] { form.EvaluateWithTrials(working, trialValues, 40, true, base, trials, workspace); },
        Throws<DivisionByZeroError>());
    EXPECT_EQ(working, list.AllValues());
}

}  // namespace
