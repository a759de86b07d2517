#include "data/text_table_columns.h"

#include <array>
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

std::vector<std::string> ToStrings(const Names& names) { return {names.begin(), names.end()}; }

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
    const bool biStat = method.Exists("BiStat") && method.ParamByName("BiStat").Working.Flag;
    if (technique == kGalvanostaticSweepTechnique)
        return biStat ? std::vector<std::string>{} : ToStrings(kCurrentSweepColumns);
    return ToStrings(biStat ? kBiStatSweepColumns : kPotentialSweepColumns);
}
