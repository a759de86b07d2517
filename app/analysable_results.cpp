/*
 * Decides by a result's method group and technique whether an analysis window can work with it,
 * and words the warning when it cannot. TellIfUnanalysable takes the two indices from the method
 * set and hands them to RefusedResultText, which looks the window up in a table of conditions and
 * phrases; an empty text means there is nothing to object to.
 */
#include "app/analysable_results.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "data/kxresultfiles_result.h"
#include "instrument/method_set_values.h"
#include "instrument/technique_catalogue.h"
#include "parameters/g_database.h"
#include "platform/message_sink.h"

namespace {

namespace tc = technique_catalogue;

// Corrosion techniques that record current against potential.
constexpr std::int32_t kPolarizationResistance = 1;
constexpr std::int32_t kCyclicPolarization = 4;

// For corrosion only techniques 1 to 4 pass, both ends included; linear sweeps pass whatever their
// technique.
bool IsCurrentPotentialSweep(std::int32_t group, std::int32_t technique) {
    return group == tc::kLinearSweep ||
           (group == tc::kCorrosion && technique >= kPolarizationResistance &&
            technique <= kCyclicPolarization);
}

// The technique plays no part but stays in the signature, which must fit AnalysableRow::accepts.
bool IsImpedanceSpectrum(std::int32_t group, std::int32_t) { return group == tc::kImpedance; }

struct AnalysableRow {
    ToolWindow window;
    std::string_view caption;
    std::string_view reads;   // what the window analyses
    std::string_view choose;  // the results to choose instead
    bool (*accepts)(std::int32_t group, std::int32_t technique);
};

// A window without a row here is never refused; a new row also needs the array size raised.
constexpr std::array<AnalysableRow, 2> kAnalysable = {{
    {ToolWindow::CorrosionRate, "Corrosion rate", "a sweep of current against potential",
     "a linear sweep, Polarization Resistance, Tafel Plot, Potentiodynamic or Cyclic "
     "Polarization result",
     IsCurrentPotentialSweep},
    {ToolWindow::EquivalentCircuit, "Equivalent circuit", "an impedance spectrum",
     "an impedance result", IsImpedanceSpectrum},
}};

// "Corrosion Rate Monitor, Corrosion": the technique, then its group.
std::string TechniqueText(std::int32_t group, std::int32_t technique) {
    // Checked before the casts: the -1 that ChoiceAt gives for a missing choice would become a
    // huge index.
    if (!tc::IsCatalogued(group, technique)) return "unknown technique";
    const tc::Group& g = tc::kGroups[static_cast<std::size_t>(group)];
    return std::string(g.techniques[static_cast<std::size_t>(technique)]) + ", " +
           std::string(g.name);
}

// The item index of a method set's choice at position; -1 for a set without it.
std::int32_t ChoiceAt(Tmethodparameters& method, std::int32_t position) {
    // Positions count from 1, so a set of three parameters has none at position 4.
    return method.Count() >= position ? method.Param(position).Working.Index : -1;
}

}  // namespace

std::string RefusedResultText(ToolWindow window, std::int32_t group, std::int32_t technique) {
    for (const AnalysableRow& row : kAnalysable) {
        if (row.window != window || row.accepts(group, technique)) continue;
        return std::string(row.caption) + " analyses " + std::string(row.reads) +
               " and cannot read the current result (" + TechniqueText(group, technique) +
               "): choose " + std::string(row.choose);
    }
    return {};
}

bool TellIfUnanalysable(ToolWindow window, TD_result& result, platform::IMessageSink& messages) {
    if (result.Count() < 1) return false;
    const std::string text =
        RefusedResultText(window, ChoiceAt(result.MethodSet, method_set_values::kMethodPosition),
                          ChoiceAt(result.MethodSet, method_set_values::kTechniquePosition));
    if (text.empty()) return false;
    messages.ShowMessage(platform::MessageKind::Warning, text);
    return true;
}
