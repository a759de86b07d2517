/*
 * Reads an equation such as "R1+R2*C1" into a list of parameter names and compiles it into a flat
 * list of nodes that can be evaluated at many frequencies. Tmodeltermlist::Parse fixes the index
 * of each name, and the nodes refer to values by that index, so a form fits only value arrays laid
 * out like the list it was compiled with. Operands are added before the node that joins them,
 * which lets one forward pass compute everything and leaves the whole circuit in the last node.
 * Faults in the text become nodes as well and are thrown only on evaluation.
 */
#include "analysis/impstring_parse.h"

#include <cmath>
#include <utility>

#include "platform/errors.h"
#include "platform/number_text.h"

namespace {}  // namespace

// Every element kind, in the order their names are listed: its letter, the letter of its second
// parameter (0 for none) and its impedance from the frequency, its value and that parameter.
struct CircuitForm::ElementKind {
    char letter;
    char companion;
    // `memo` keeps repeating parts of the computation for the next call; nullptr for none.
    TComplex (*impedance)(long double f, long double value, long double companion, PowerMemo* memo);
};

namespace {

using Kind = CircuitForm::ElementKind;
// The order of this table sets the order of names in Parse and with it the index of each value, so
// moving a row shifts the parameters of existing lists. The two-parameter functions take the
// second parameter before the value, the reverse of the arguments here.
constexpr Kind kElementKinds[] = {
    {'R', 0, [](long double, long double v, long double, PowerMemo*) { return ZResistor(v); }},
    {'C', 0,
     [](long double f, long double v, long double, PowerMemo*) { return ZCapacitor(f, v); }},
    {'L', 0, [](long double f, long double v, long double, PowerMemo*) { return ZInductor(f, v); }},
    {'W', 0, [](long double f, long double v, long double, PowerMemo*) { return ZWarburg(f, v); }},
    {'Q', 'N',
     [](long double f, long double v, long double n, PowerMemo* memo) {
         return memo != nullptr ? ZCPE(f, n, v, *memo) : ZCPE(f, n, v);
     }},
    {'T', 't',
     [](long double f, long double v, long double t, PowerMemo*) { return ZFiniteCoth(f, t, v); }},
    {'O', 'o',
     [](long double f, long double v, long double o, PowerMemo*) { return ZFiniteTanh(f, o, v); }},
    {'G', 'g',
     [](long double f, long double v, long double g, PowerMemo*) { return ZGerischer(f, g, v); }},
};

const Kind* ElementKindOf(char letter) {
    for (const Kind& kind : kElementKinds)
        if (kind.letter == letter) return &kind;
    return nullptr;
}

bool IsOperator(char c) { return c == '+' || c == '*'; }

// 1-based position of the operator to split at before `limit`: "+" before "*", the first
// occurrence only, and not one at the start or right after another operator; 0 for none.
std::size_t FindOperator(std::string_view text, std::size_t limit) {
    std::size_t p = 0;
    // Trying "+" first makes it bind more loosely: "R1*C1+R2" splits at 6 into "R1*C1" and "R2".
    // The limit keeps the split outside the first bracket: in "R1*(R2+C1)" it is 4, so the "+" at
    // 7 is passed over and "*" at 3 is taken.
    for (char op : {'+', '*'}) {
        const std::size_t found = text.find(op);
        p = found == std::string_view::npos ? 0 : found + 1;
        if (p == 1 || (p > 1 && IsOperator(text[p - 2]))) p = 0;
        if (p > 0 && p < limit) return p;
    }
    return p > limit ? 0 : p;
}

std::size_t Slot(std::int32_t i) {
    // The bound is the capacity, not the number of names. The -1 that IndexOf gives for an unknown
    // name ends here as a RangeError, which is how the access by name reports it.
    if (i < 0 || i >= kMaxModelTerms) throw platform::RangeError();
    return static_cast<std::size_t>(i);
}

}  // namespace

void Tmodeltermlist::Parse(std::string_view equation) {
    std::vector<std::string> names;
    std::string work(equation);
    // Names are gathered kind by kind, not in reading order: "Q1+R1*R2" gives R1, R2, Q1, N1. Each
    // name found is erased from the working copy so that the search moves on to the next one.
    for (const Kind& kind : kElementKinds) {
        std::int32_t counter = 0;
        for (std::size_t at = work.find(kind.letter); at != std::string::npos;
             at = work.find(kind.letter)) {
            names.push_back(work.substr(at, 2));
            // Companions are numbered by a counter, whereas CompileElement looks them up by the
            // element's own digit. The elements of such a kind therefore need the digits 1, 2, 3
            // and so on, in whatever order they appear.
            if (kind.companion != 0)
                names.push_back(kind.companion + platform::IntToStr(++counter));
            if (names.size() > static_cast<std::size_t>(kMaxModelTerms))
                throw platform::RangeError();
            work.erase(at, 2);
        }
    }
    // Both members are set only after the scan succeeds, so too many names leave the list as it
    // was. Values, errors and fixed flags are not reset here.
    equation_ = equation;
    names_ = std::move(names);
}

void Tmodeltermlist::Assign(const Tmodeltermlist& source) {
    if (&source == this) return;
    // The names are rebuilt from the equation, so those appended with Add are not carried over.
    // The loop then copies only the entries this list now has.
    Parse(source.equation_);
    for (std::int32_t i = 0; i < Count(); ++i) {
        values_[Slot(i)] = source.values_[Slot(i)];
        errors_[Slot(i)] = source.errors_[Slot(i)];
        fixed_[Slot(i)] = source.fixed_[Slot(i)];
    }
}

void Tmodeltermlist::Add(std::string_view name) {
    if (Count() >= kMaxModelTerms) throw platform::RangeError();
    names_.emplace_back(name);
}

const std::string& Tmodeltermlist::Strings(std::int32_t i) const {
    if (i < 0 || i >= Count()) throw platform::RangeError();
    return names_[static_cast<std::size_t>(i)];
}

std::int32_t Tmodeltermlist::IndexOf(std::string_view name) const {
    // When an equation uses a name twice, the first entry is the one found, and it serves both
    // places in the circuit.
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<std::int32_t>(i);
    return -1;
}

double Tmodeltermlist::GetValueByName(std::string_view name) const {
    return values_[Slot(IndexOf(name))];
}

void Tmodeltermlist::SetValueByName(std::string_view name, double value) {
    values_[Slot(IndexOf(name))] = value;
}

double& Tmodeltermlist::Values(std::int32_t i) { return values_[Slot(i)]; }
double Tmodeltermlist::Values(std::int32_t i) const { return values_[Slot(i)]; }
double& Tmodeltermlist::Errors(std::int32_t i) { return errors_[Slot(i)]; }
double Tmodeltermlist::Errors(std::int32_t i) const { return errors_[Slot(i)]; }
bool& Tmodeltermlist::Fixed(std::int32_t i) { return fixed_[Slot(i)]; }
bool Tmodeltermlist::Fixed(std::int32_t i) const { return fixed_[Slot(i)]; }

CircuitForm::CircuitForm(std::string_view equation, const Tmodeltermlist& names) {
    Compile(equation, names);
    // Lists, for each parameter, the nodes its value reaches. In "R1+R2*C1" the nodes are R1, R2,
    // C1, the parallel pair and the sum, numbered 0 to 4; R1 reaches 0 and 4, R2 reaches 1, 3 and
    // 4. The rising order matters, because a node must be recomputed after its operands.
    for (std::size_t k = 0; k < dependents_.size(); ++k)
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].depends & (std::uint32_t{1} << k))
                dependents_[k].push_back(static_cast<std::int32_t>(i));
}

TComplex CircuitForm::Evaluate(const Tmodeltermlist::ValueArray& values, long double f,
                               bool fitForm) const {
    std::vector<TComplex> computed(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        computed[i] = ComputeNode(nodes_[i], computed, values, f, fitForm, nullptr);
    // There is a last node even for empty or faulty text, because each path through Compile adds
    // at least one.
    return computed.back();
}

// Computes the circuit once with the given values and once more per entry k with only that entry
// replaced by its trial value. The array is altered during the call but restored even when an
// evaluation throws. The spans must have room for one trial per entry, and the workspace can be
// passed again to reuse its storage.
void CircuitForm::EvaluateWithTrials(Tmodeltermlist::ValueArray& values,
                                     std::span<const double> trialValues, long double f,
                                     bool fitForm, TComplex& base, std::span<TComplex> trials,
                                     Workspace& workspace) const {
    std::vector<TComplex>& computed = workspace.base;
    computed.resize(nodes_.size());
    // Each node has its own memo, used by the base pass and by the trials; resizing keeps what
    // earlier calls left in it.
    workspace.memos.resize(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        computed[i] = ComputeNode(nodes_[i], computed, values, f, fitForm, &workspace.memos[i]);
    base = computed.back();
    // Parts that do not depend on the entry keep their values, which were computed without
    // an error, so a trial raises what a whole evaluation would raise. After each trial the
    // parts it changed go back to their base values.
    std::vector<TComplex>& trial = workspace.trial;
    // A full copy at the start also clears away what a trial that threw in an earlier call left
    // behind.
    trial = computed;
    for (std::size_t k = 0; k < trialValues.size(); ++k) {
        const double kept = values[k];
        values[k] = trialValues[k];
        try {
            // Only the nodes the entry reaches are recomputed, two of five for R1 in "R1+R2*C1".
            // An entry that reaches none gives the base result.
            for (const std::int32_t i : dependents_[k]) {
                const auto at = static_cast<std::size_t>(i);
                trial[at] =
                    ComputeNode(nodes_[at], trial, values, f, fitForm, &workspace.memos[at]);
            }
        } catch (...) {
            values[k] = kept;
            throw;
        }
        values[k] = kept;
        trials[k] = trial.back();
        // Without this the next trial would still see the effect of this one in nodes it does not
        // recompute itself.
        for (const std::int32_t i : dependents_[k])
            trial[static_cast<std::size_t>(i)] = computed[static_cast<std::size_t>(i)];
    }
}

// Positions below are 1-based, as in the rules of the language.
std::int32_t CircuitForm::Compile(std::string_view text, const Tmodeltermlist& names) {
    // Far deeper than any circuit of the names a list can hold; a damaged or made-up equation
    // of many thousand parts would otherwise overrun the stack.
    constexpr std::int32_t kMaxDepth = 1000;
    if (depth_ >= kMaxDepth) return Fail(Failure::Parser, "syntax error");
    ++depth_;
    const std::int32_t node = CompileNested(text, names);
    --depth_;
    return node;
}

std::int32_t CircuitForm::CompileNested(std::string_view text, const Tmodeltermlist& names) {
    const std::size_t length = text.size();
    const std::size_t found = text.find('(');
    const std::size_t open = found == std::string_view::npos ? 0 : found + 1;
    std::size_t close = 0;
    if (open > 0) {
        std::int32_t depth = 1;
        // Counts nested brackets to find the one that closes the first "(": in "((R1)+C1)*R2" that
        // is position 9, not 5.
        for (std::size_t p = open + 1; p <= length && close == 0; ++p) {
            if (text[p - 1] == '(') ++depth;
            if (text[p - 1] == ')' && --depth == 0) close = p;
        }
        if (close == 0) return Fail(Failure::Parser, "missing ')'");
    }
    if (open == 1) {
        // Brackets around the whole text are dropped and the inside is compiled: "(R1+C1)" becomes
        // "R1+C1". In "(R1+C1)*R2" the bracket closes at 7, so the character at 8 is taken as the
        // operator.
        if (close == length) return Compile(text.substr(1, length - 2), names);
        return Combine(text, close + 1, names);
    }
    const std::size_t p = FindOperator(text, open > 0 ? open : length);
    if (open == 0 && p == 0) return CompileElement(text, names);
    if (p > 0) return Combine(text, p, names);
    // A bracket right after an element that closes the text ("R1(R2*C1)") has no meaning.
    if (close == length) return Fail(Failure::Parser, "syntax error");
    // Reached when nothing splits the text before the bracket, so the character after the bracket
    // must be the operator; another character there gives a node that throws when evaluated.
    return Combine(text, close + 1, names);
}

std::int32_t CircuitForm::CompileElement(std::string_view text, const Tmodeltermlist& names) {
    if (text.size() < 2) return Fail(Failure::Parser, "syntax error");
    const Kind* kind = ElementKindOf(text[0]);
    if (kind == nullptr) return Fail(Failure::Parser, "improper parameter");
    Node node;
    node.kind = NodeKind::Element;
    node.element = kind;
    // An element is a letter and one more character, the same two that Parse takes as its name.
    const std::string name(text.substr(0, 2));
    node.value = names.IndexOf(name);
    bool known = node.value >= 0;
    if (kind->companion != 0) {
        // The companion shares the element's second character, so Q2 looks for N2.
        node.companion = names.IndexOf(std::string(1, kind->companion) + name[1]);
        known = known && node.companion >= 0;
    }
    if (!known) return Fail(Failure::Range, {});
    // One bit per list index in a 32-bit mask, so kMaxModelTerms must not exceed 32.
    node.depends = std::uint32_t{1} << node.value;
    if (node.companion >= 0) node.depends |= std::uint32_t{1} << node.companion;
    return AddNode(std::move(node));
}

std::int32_t CircuitForm::Combine(std::string_view text, std::size_t position,
                                  const Tmodeltermlist& names) {
    Node node;
    // Both sides are compiled before this node is added, which keeps operands ahead of it. They
    // are held as indexes because adding nodes can move the vector's storage. Left goes first, so
    // a fault on the left is thrown before one on the right.
    node.left = Compile(text.substr(0, position - 1), names);
    node.right = Compile(text.substr(position), names);
    node.depends = nodes_[static_cast<std::size_t>(node.left)].depends |
                   nodes_[static_cast<std::size_t>(node.right)].depends;
    switch (text[position - 1]) {
        case '+':
            node.kind = NodeKind::Series;
            break;
        case '*':
            node.kind = NodeKind::Parallel;
            break;
        default:
            node.kind = NodeKind::BadOperator;
            node.message = "invalid operation " + std::string(text);
    }
    return AddNode(std::move(node));
}

std::int32_t CircuitForm::AddNode(Node node) {
    nodes_.push_back(std::move(node));
    return static_cast<std::int32_t>(nodes_.size() - 1);
}

// Records the fault as a node instead of throwing, so a form can be built from faulty text and the
// error appears only when ComputeNode reaches it.
std::int32_t CircuitForm::Fail(Failure failure, std::string message) {
    Node node;
    node.kind = NodeKind::Fail;
    node.failure = failure;
    node.message = std::move(message);
    return AddNode(std::move(node));
}

// Computes one node from results already in `computed`, so its operands must have been handled
// first; it does not recurse.
TComplex CircuitForm::ComputeNode(const Node& node, const std::vector<TComplex>& computed,
                                  const Tmodeltermlist::ValueArray& values, long double f,
                                  bool fitForm, PowerMemo* memo) const {
    switch (node.kind) {
        case NodeKind::Element: {
            const long double v = values[static_cast<std::size_t>(node.value)];
            long double c = 0.0L;
            if (node.companion >= 0) c = values[static_cast<std::size_t>(node.companion)];
            // In the fit form a constant-phase exponent p stands for 1 / (|p| + 1).
            if (fitForm && node.element->companion == 'N') c = 1.0L / (std::fabs(c) + 1.0L);
            return node.element->impedance(f, v, c, memo);
        }
        case NodeKind::Series:
            return CAdd(computed[static_cast<std::size_t>(node.left)],
                        computed[static_cast<std::size_t>(node.right)]);
        case NodeKind::Parallel:
            return CParallel(computed[static_cast<std::size_t>(node.left)],
                             computed[static_cast<std::size_t>(node.right)]);
        case NodeKind::BadOperator:
            throw EparserError(node.message);
        case NodeKind::Fail:
            break;
    }
    // Only Fail nodes get here, since the other kinds return or throw above. A name absent from
    // the list raises the range error, which carries no text from the node.
    if (node.failure == Failure::Range) throw platform::RangeError();
    throw EparserError(node.message);
}

TComplex EvaluateCircuit(const Tmodeltermlist& list, long double f, bool fitForm) {
    // Compiles the equation anew on each call; for many frequencies it is cheaper to keep one
    // CircuitForm and evaluate that.
    return CircuitForm(list.Equation(), list).Evaluate(list.AllValues(), f, fitForm);
}
