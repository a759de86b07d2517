#include "graph/ui/graph_hooks.h"

#include <gtest/gtest.h>

#include "graph/z_man3d.h"

namespace {

// A graph as the program makes it: the standard hooks are in place before the first paint.
class StandardHooks : public testing::Test {
protected:
    StandardHooks() {
        TZtGraph::Hooks() = StandardGraphHooks();
        data.LineList().Clear();
        TZtLine* line = data.GetLine(1);
        for (int r = 1; r <= 10; ++r) line->Append(r, r, r);
        graph.resize(800, 600);
        graph.SetDataContainer(&data);
    }
    ~StandardHooks() override { TZtGraph::Hooks() = {}; }

    TZtdata data;
    TZtGraph graph;
};

TEST_F(StandardHooks, StyleOneDrawsInTheThreeDWindowAndBackInTwoD) {
    graph.Graphattributes().mlegends.Graphstyle1 = 1;
    graph.Refresh();
    EXPECT_NE(dynamic_cast<win3d*>(&graph.PlotWindow()), nullptr);
    graph.Graphattributes().mlegends.Graphstyle1 = 0;
    graph.Refresh();
    EXPECT_EQ(typeid(graph.PlotWindow()), typeid(win2d));
}

TEST_F(StandardHooks, EveryDialogHookIsSet) {
    const GraphHooks& hooks = TZtGraph::Hooks();
    EXPECT_TRUE(hooks.Make3DWindow);
    EXPECT_TRUE(hooks.ShowOptions);
    EXPECT_TRUE(hooks.ShowClientOptions);
    EXPECT_TRUE(hooks.ShowOutlookOptions);
    EXPECT_TRUE(hooks.ShowAxisOptions);
}

TEST_F(StandardHooks, AnAxisOutsideOneToThreeOpensNothing) {
    // Axis 4 has no settings: the hook must return without showing a modal dialog.
    TZtGraph::Hooks().ShowAxisOptions(graph, 4);
    TZtGraph::Hooks().ShowAxisOptions(graph, 0);
    SUCCEED();
}

// A colour a dialog stores shows at the next paint: the dialog's invalidation draws anew.
TEST_F(StandardHooks, AColourADialogStoresShowsAtTheNextPaint) {
    graph.Graphattributes().mcoloretc.GradientFill = false;
    graph.show();
    graph.Refresh();
    graph.repaint();
    const QRgb before = graph.Frame().pixel(5, 5);
    graph.Graphattributes().mcoloretc.SetBGcolor(0x0000FF);
    GraphDialogHostOf(graph)->Invalidate();
    graph.repaint();
    EXPECT_NE(graph.Frame().pixel(5, 5), before);
}

}  // namespace
