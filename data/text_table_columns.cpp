#include "data/text_table_columns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "data/kxresultfiles_result.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_catalogue.h"

namespace {

namespace catalogue = technique_catalogue;

// The galvanostatic sweep sets the current and measures the potential.
constexpr int kGalvanostaticSweepTechnique = 3;

using Names = std::array<std::string_view, 3>;
constexpr Names kPotentialSweepColumns = {"E/V", "I/A", "Emeas/V"};
constexpr Names kBiStatSweepColumns = {"E/V", "I/A", "I2/A"};
constexpr Names kCurrentSweepColumns = {"I/A", "E/V", "Imeas/A"};
constexpr Names kImpedanceColumns = {"Z'/ohm", "Z''/ohm", "f/Hz"};

// The parameters that pace a sweep and bound its way: the galvanostatic sweep's in current.
struct SweepNames {
    const char* step;
    const char* rate;
    const char* start;
    const char* vertex1;
    const char* vertex2;
};
constexpr SweepNames kPotentialSweepNames = {"E step", "Scanrate", "E start", "Vertex 1",
                                             "Vertex 2"};
constexpr SweepNames kCurrentSweepNames = {"I step", "Iscanrate", "I start", "Ivertex 1",
                                           "Ivertex 2"};

const SweepNames& NamesOf(Tmethodparameters& method) {
    return method_set_values::ValueAt(method, method_set_values::kTechniquePosition) ==
                   kGalvanostaticSweepTechnique
               ? kCurrentSweepNames
               : kPotentialSweepNames;
}

bool OnIn(Tmethodparameters& method, const char* name) {
    return method.Exists(name) && method.ParamByName(name).Working.Flag;
}

std::vector<std::string> ToStrings(const Names& names) { return {names.begin(), names.end()}; }

// Every header the text table writes, each with or without the time column before it.
constexpr std::array<const Names*, 4> kHeaders = {&kPotentialSweepColumns, &kBiStatSweepColumns,
                                                  &kCurrentSweepColumns, &kImpedanceColumns};

// The names over the four columns of a sweep exported before every column was named: the
// time, then E and I over the first two stored columns.
constexpr std::array<std::string_view, 2> kEarlierSweepColumns = {"E/V", "I/A"};

std::vector<std::string_view> BlankSeparatedWords(std::string_view line) {
    std::vector<std::string_view> words;
    constexpr std::string_view kBlanks = " \t";
    for (std::size_t at = line.find_first_not_of(kBlanks); at != std::string_view::npos;
         at = line.find_first_not_of(kBlanks, at)) {
        const std::size_t end = std::min(line.find_first_of(kBlanks, at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace

std::vector<std::string> StoredColumnNames(TD_result& result) {
    Tmethodparameters& method = result.MethodSet;
    method.RebuildIndex();
    const std::int32_t group =
        method_set_values::ValueAt(method, method_set_values::kMethodPosition);
    const std::int32_t technique =
        method_set_values::ValueAt(method, method_set_values::kTechniquePosition);
    if (group == catalogue::kImpedance) return ToStrings(kImpedanceColumns);
    if (group != catalogue::kLinearSweep && group != catalogue::kCyclicVoltammetry) return {};
    const bool biStat = OnIn(method, "BiStat");
    if (technique == kGalvanostaticSweepTechnique)
        return biStat ? std::vector<std::string>{} : ToStrings(kCurrentSweepColumns);
    return ToStrings(biStat ? kBiStatSweepColumns : kPotentialSweepColumns);
}

long double SweepTimeStep(TD_result& result) {
    Tmethodparameters& method = result.MethodSet;
    method.RebuildIndex();
    const SweepNames& names = NamesOf(method);
    if (!method.Exists(names.step) || !method.Exists(names.rate)) return 0;
    const long double rate = method_set_values::FloatValue(method, names.rate);
    if (rate == 0) return 0;
    long double step = result.Count() >= 2 ? std::fabs(result.Get(1, 2) - result.Get(1, 1)) : 0;
    if (step == 0) step = method_set_values::FloatValue(method, names.step);
    return std::fabs(step / rate);
}

SweepRowTimes TimeSweepRows(TD_result& result) {
    Tmethodparameters& method = result.MethodSet;
    method.RebuildIndex();
    const SweepNames& names = NamesOf(method);
    const auto value = [&](const char* name) -> std::optional<long double> {
        if (!method.Exists(name)) return std::nullopt;
        return method_set_values::FloatValue(method, name);
    };
    const long double rate = std::fabs(value(names.rate).value_or(0));
    if (rate == 0) return {{}, "the method has no scan rate"};
    // Half the typed step: the steps run are whole converter counts, near the typed one.
    const long double near = std::fabs(value(names.step).value_or(0)) / 2;
    const auto isAt = [&](long double x, const char* name) {
        const std::optional<long double> at = value(name);
        return at.has_value() && std::fabs(x - *at) <= near;
    };
    const std::int32_t rows = result.Count();
    if (rows == 0) return {};
    // Set values relative to the open circuit hold the potential it had, which is not stored.
    const bool relative = OnIn(method, "Apply wrt OCP") || OnIn(method, "vs Eoc");
    if (!relative && !isAt(result.Get(1, 1), names.start))
        return {{}, "its first points are not stored"};
    SweepRowTimes times;
    times.seconds.reserve(static_cast<std::size_t>(rows));
    times.seconds.push_back(0);
    long double way = 0;
    int direction = 0;
    for (std::int32_t r = 2; r <= rows; ++r) {
        const long double move = result.Get(1, r) - result.Get(1, r - 1);
        if (move == 0) return {{}, "two points have the same set value"};
        const int now = move > 0 ? 1 : -1;
        const long double turn = result.Get(1, r - 1);
        if (direction != 0 && now != direction && !isAt(turn, names.vertex1) &&
            !isAt(turn, names.vertex2))
            return {{}, "the points where the sweep turned are not stored"};
        direction = now;
        way += std::fabs(move);
        times.seconds.push_back(way / rate);
    }
    return times;
}

std::optional<std::array<std::int32_t, 3>> StoredColumnFields(std::string_view line) {
    std::vector<std::string_view> words = BlankSeparatedWords(line);
    // A row's values lie one to a field (the table pads them to one or two blanks apart), so
    // the word after the time is field 2.
    const std::int32_t first = !words.empty() && words.front() == kTimeColumnName ? 2 : 1;
    if (first == 2) words.erase(words.begin());
    const auto are = [&](const auto& names) {
        return std::equal(words.begin(), words.end(), names.begin(), names.end());
    };
    const bool named =
        std::any_of(kHeaders.begin(), kHeaders.end(), [&](const Names* n) { return are(*n); }) ||
        (first == 2 && are(kEarlierSweepColumns));
    if (!named) return std::nullopt;
    return std::array<std::int32_t, 3>{first, first + 1, first + 2};
}
