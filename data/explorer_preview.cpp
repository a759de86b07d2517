#include "data/explorer_preview.h"

#include <string>

#include "graph/z_data.h"
#include "graph/z_pars.h"

std::int32_t PreviewGraphKind(std::int32_t group, std::int32_t technique) {
    switch (group) {
        case 0:
        case 1:
            return technique == 3 ? 1 : 0;
        case 2:
            if (technique == 1) return 3;
            return technique == 2 || technique == 3 ? 7 : 2;
        case 3:
            switch (technique) {
                case 0:
                    return 2;
                case 4:
                    return 4;
                case 5:
                    return 6;
                default:
                    return 0;
            }
        case 4:
            return 5;
        case 5:
            switch (technique) {
                case 0:
                case 4:
                case 5:
                    return 3;
                case 6:
                    return 8;
                default:
                    return 0;
            }
        default:
            return 0;
    }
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

    const std::int32_t kind = PreviewGraphKind(group, technique);
    switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 7:
            if (IsCurrentControlled(group, technique)) {
                if (kind == 1)
                    SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "Current", "A");
                else
                    SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "time", "s");
                SetTitledAxis(axes.Yaxis, legend.YaxisLabel, "Potential ", "V");
            } else {
                if (kind == 0)
                    SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "Potential ", "V");
                else
                    SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "time", "s");
                SetTitledAxis(axes.Yaxis, legend.YaxisLabel, "Current", "A");
                // The potential sweep leaves the second unit text (the right axis) empty.
                if (kind == 0) axes.Yaxis.UnitText2.clear();
            }
            SetTitledAxis(axes.Zaxis, legend.ZaxisLabel, "index", "");
            legend.Graphstyle1 = 0;
            data.ZMode = 1;
            break;
        case 4:
            SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "Potential ", "V");
            SetTitledAxis(axes.Yaxis, legend.YaxisLabel, "dt/dE", "s/V");
            break;
        case 5:
            legend.XaxisLabel = "10log(frequency) /Hz";
            axes.Xaxis.transform = ttransform::_logfreq;
            legend.YaxisLabel = "10log|Z| /ohm";
            axes.Yaxis.transform = ttransform::_logZ;
            legend.ZaxisLabel = "-phase /degrees";
            axes.Zaxis.transform = ttransform::_degrees;
            legend.Graphstyle1 = 3;
            break;
        case 6:
            SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "time", "s");
            SetTitledAxis(axes.Yaxis, legend.YaxisLabel, "Rs", "ohm");
            SetTitledAxis(axes.Zaxis, legend.ZaxisLabel, "Cs", "F");
            legend.Graphstyle1 = 3;
            break;
        case 8:
            SetTitledAxis(axes.Xaxis, legend.XaxisLabel, "time", "s");
            SetTitledAxis(axes.Yaxis, legend.YaxisLabel, "Rp", "ohm");
            SetTitledAxis(axes.Zaxis, legend.ZaxisLabel, "Corrosion Rate",
                          inches ? "mpy" : "mm/year");
            legend.Graphstyle1 = 3;
            break;
        default:
            break;
    }
}
