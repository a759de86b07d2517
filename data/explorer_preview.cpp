#include "data/explorer_preview.h"

#include "data/view_kinds.h"
#include "graph/z_data.h"
#include "graph/z_pars.h"
#include "instrument/technique_catalogue.h"

namespace {

namespace catalogue = technique_catalogue;

constexpr std::int32_t kGalvanicCorrosion = 5;  // of the corrosion group

}  // namespace

std::int32_t PreviewGraphKind(std::int32_t group, std::int32_t technique) {
    // Galvanic corrosion is the one technique that previews otherwise than the result graph
    // shows it: as a transient of one signal rather than with both signals.
    if (group == catalogue::kCorrosion && technique == kGalvanicCorrosion) return 3;
    if (const auto row = FindResultViewKind(group, technique)) return row->kind;
    // Techniques outside the catalogue: transients against time, the rest as sweeps.
    return group == catalogue::kTransients ? 2 : 0;
}

bool IsCurrentControlled(std::int32_t group, std::int32_t technique) {
    switch (group) {
        case 0:
        case 1:
            return technique == 3;
        case 2:
            return technique == 1;
        case 4:
            return technique == 1 || technique == 3 || technique == 5;
        case 5:
            return technique == 0 || technique == 5;
        default:
            return false;
    }
}

void ConfigurePreviewGraph(TZtAattributes& graph, TZtContainer& data, bool& segmentLines,
                           std::int32_t group, std::int32_t technique, bool inches) {
    Tlegend& legend = graph.mlegends;
    Taxisoutlook& axes = graph.maxisoutlook;
    legend.XYequalscale = false;
    legend.TitleLabel.clear();
    data.ZMode = 0;
    segmentLines = group == 1;
    axes.Xaxis.transform = ttransform::_linear;
    axes.Yaxis.transform = ttransform::_linear;
    axes.Zaxis.transform = ttransform::_linear;
    axes.ClearUnits();

    ApplyViewKindAxes(graph, data, PreviewGraphKind(group, technique),
                      IsCurrentControlled(group, technique), inches);
}
