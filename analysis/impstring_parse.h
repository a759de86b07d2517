#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/complex_math.h"

// The equation language of equivalent circuits ("R1+R2*C1": "+" series, "*" parallel, round
// brackets) and the evaluation of a circuit's impedance from its parameter list.

// A malformed equation: "missing ')'", "invalid operation <text>", "syntax error" or
// "improper parameter". Raised when the equation is evaluated, not when it is parsed.
class EparserError : public std::runtime_error {
public:
    explicit EparserError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr std::int32_t kMaxModelTerms = 32;

// The parameters of one equation: one name per element parameter with a value, an error and a
// fixed flag each, all 0-based by entry. Names are the two characters of an element ("R1") and,
// for Q, T, O and G, a companion made of "N", "t", "o" or "g" and the count of that element
// kind ("N1" for the first Q). Names are case-sensitive. Owned by its fit data set.
class Tmodeltermlist {
public:
    using ValueArray = std::array<double, kMaxModelTerms>;

    // Replaces the names by those of the equation: all R in order of appearance, then C, L and
    // W, then each Q with its N, each T with its t, each O with its o, each G with its g.
    // Values, errors and fixed flags keep their entries. An equation of more than 32 names
    // throws platform::RangeError and leaves the list as it was.
    void Parse(std::string_view equation);
    // Parses the source's equation and copies values, errors and fixed flags of its entries
    // 0..Count-1.
    void Assign(const Tmodeltermlist& source);
    // Removes the names; the equation and the values stay.
    void Clear() { names_.clear(); }
    // Appends a name; a 33rd throws platform::RangeError.
    void Add(std::string_view name);

    std::int32_t Count() const { return static_cast<std::int32_t>(names_.size()); }
    const std::string& Equation() const { return equation_; }
    // Name of entry i (0-based); platform::RangeError outside 0..Count-1.
    const std::string& Strings(std::int32_t i) const;
    // Entry of the name, -1 when the list does not hold it.
    std::int32_t IndexOf(std::string_view name) const;
    // First character of entry i's name (0-based).
    char FirstLetter(std::int32_t i) const { return Strings(i).front(); }

    // Value of the named entry; a name the list does not hold throws platform::RangeError.
    double GetValueByName(std::string_view name) const;
    void SetValueByName(std::string_view name, double value);

    // Entry i (0-based, 0..31); platform::RangeError outside.
    double& Values(std::int32_t i);
    double Values(std::int32_t i) const;
    double& Errors(std::int32_t i);
    double Errors(std::int32_t i) const;
    bool& Fixed(std::int32_t i);
    bool Fixed(std::int32_t i) const;
    const ValueArray& AllValues() const { return values_; }

private:
    std::string equation_;
    std::vector<std::string> names_;
    ValueArray values_{};
    ValueArray errors_{};
    std::array<bool, kMaxModelTerms> fixed_{};
};

// An equation parsed once against the names of a parameter list, for evaluating it at many
// frequencies and parameter values. Evaluation gives the same values, and raises the same
// errors in the same order, as EvaluateCircuit on the text; a malformed part of the equation
// raises only when the evaluation reaches it.
class CircuitForm {
public:
    // A kind of circuit element (letter, second parameter, impedance); the parser's table.
    struct ElementKind;

    // Impedances of the parts of the circuit and the memos of their elements; one per caller
    // of EvaluateWithTrials.
    struct Workspace {
        std::vector<TComplex> base;
        std::vector<TComplex> trial;
        std::vector<PowerMemo> memos;
    };

    CircuitForm(std::string_view equation, const Tmodeltermlist& names);

    // Impedance in ohm at frequency f (hertz) from values by entry of the names' list. In the
    // fit form the value p of a Q's exponent stands for 1 / (|p| + 1).
    TComplex Evaluate(const Tmodeltermlist::ValueArray& values, long double f, bool fitForm) const;
    // Evaluate at `values` into `base`, then for each entry k < trialValues.size() with
    // values[k] replaced by trialValues[k] into trials[k]. A trial recomputes only the parts
    // that depend on entry k; it gives what Evaluate gives. values is restored before return.
    void EvaluateWithTrials(Tmodeltermlist::ValueArray& values, std::span<const double> trialValues,
                            long double f, bool fitForm, TComplex& base, std::span<TComplex> trials,
                            Workspace& workspace) const;

private:
    enum class NodeKind : std::uint8_t { Element, Series, Parallel, BadOperator, Fail };
    enum class Failure : std::uint8_t { Parser, Range };
    // Nodes are stored children first, left before right, so computing them in order is the
    // evaluation order of the text.
    struct Node {
        NodeKind kind = NodeKind::Fail;
        const ElementKind* element = nullptr;  // Element
        std::int32_t value = -1;               // Element: entry of the main parameter
        std::int32_t companion = -1;           // Element: entry of N, t, o or g
        std::int32_t left = -1;                // Series, Parallel, BadOperator
        std::int32_t right = -1;
        std::uint32_t depends = 0;          // bit k: the node depends on entry k
        Failure failure = Failure::Parser;  // Fail
        std::string message;                // Fail, BadOperator
    };

    std::int32_t Compile(std::string_view text, const Tmodeltermlist& names);
    // Compile's work, one level deeper.
    std::int32_t CompileNested(std::string_view text, const Tmodeltermlist& names);
    std::int32_t CompileElement(std::string_view text, const Tmodeltermlist& names);
    std::int32_t Combine(std::string_view text, std::size_t position, const Tmodeltermlist& names);
    std::int32_t AddNode(Node node);
    std::int32_t Fail(Failure failure, std::string message);
    TComplex ComputeNode(const Node& node, const std::vector<TComplex>& computed,
                         const Tmodeltermlist::ValueArray& values, long double f, bool fitForm,
                         PowerMemo* memo) const;

    std::vector<Node> nodes_;
    // Texts and parts of texts being compiled, one inside the other.
    std::int32_t depth_ = 0;
    // Per entry, in order, the nodes that depend on it.
    std::array<std::vector<std::int32_t>, kMaxModelTerms> dependents_;
};

// Impedance of the list's equation at frequency f (hertz) from the list's values; see
// CircuitForm::Evaluate. Throws EparserError for a malformed equation, platform::RangeError for
// an element the list does not name, and the EMathError kinds of the element formulas.
TComplex EvaluateCircuit(const Tmodeltermlist& list, long double f, bool fitForm);
