/*
 * Connects a graph control to its option dialogs. Each hook wraps the graph in a host on the stack
 * and passes it to a dialog function along with the settings to edit and the graph as parent. The
 * dialogs are modal, so the host need not outlive the hook call.
 */
#include "graph/ui/graph_hooks.h"

#include "graph/graph_dialog_host.h"
#include "graph/ui/dataoutlooks.h"
#include "graph/ui/g2doptions.h"
#include "graph/ui/options.h"
#include "graph/ui/z_axis_dialog.h"
#include "graph/z_man3d.h"

namespace {

// Lets a dialog redraw, save and load the graph it was opened from.
class GraphDialogHost final : public IGraphDialogHost {
public:
    explicit GraphDialogHost(TZtGraph& graph) : graph_(graph) {}

    void Refresh() override { graph_.Refresh(); }
    // A changed setting is no new point: the picture is drawn anew, not appended to.
    void Invalidate() override { graph_.Refresh(); }
    void SaveSettings() override { graph_.SaveSettings(); }
    void LoadSettings() override { graph_.LoadSettings(); }

private:
    TZtGraph& graph_;
};

// Points into the graph's own settings, so an axis form edits them in place. Numbers other than 1,
// 2 and 3 give null.
Taxisparameters* AxisOf(TZtGraph& graph, std::int32_t axis) {
    Taxisoutlook& axes = graph.Graphattributes().maxisoutlook;
    switch (axis) {
        case 1:
            return &axes.Xaxis;
        case 2:
            return &axes.Yaxis;
        case 3:
            return &axes.Zaxis;
        default:
            return nullptr;
    }
}

}  // namespace

// The caller owns the host, but the host only refers to the graph, which must outlive it.
std::unique_ptr<IGraphDialogHost> GraphDialogHostOf(TZtGraph& graph) {
    return std::make_unique<GraphDialogHost>(graph);
}

GraphHooks StandardGraphHooks() {
    GraphHooks hooks;
    hooks.Make3DWindow = [](PlotGraph& graph) { return MakeWin3d(graph); };
    hooks.ShowOptions = [](TZtGraph& graph) {
        GraphDialogHost host(graph);
        ShowGraphOptions(host, graph.Graphattributes(), &graph);
    };
    hooks.ShowClientOptions = [](TZtGraph& graph) {
        GraphDialogHost host(graph);
        ShowGraphClientOptions(host, graph.Graphattributes(), &graph);
    };
    hooks.ShowOutlookOptions = [](TZtGraph& graph, Tdataoutlook& outlook) {
        GraphDialogHost host(graph);
        ShowOutlookOptions(host, outlook, &graph);
    };
    hooks.ShowAxisOptions = [](TZtGraph& graph, std::int32_t axis) {
        // For an unknown axis number no form opens.
        if (Taxisparameters* settings = AxisOf(graph, axis)) {
            GraphDialogHost host(graph);
            EditAxis(host, *settings, &graph);
        }
    };
    return hooks;
}
