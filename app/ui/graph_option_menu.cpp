/*
 * Builds a pop-up menu that several graphs share and runs the chosen command on the graph that
 * opened it. A table ties each item's name and caption to a function taking the graph; the
 * triggered signal leads to Run, which looks the graph up at that moment and calls the function
 * through the guard. The menu stores no graph itself.
 */
#include "app/ui/graph_option_menu.h"

#include <QAction>
#include <array>

#include "graph/ui/z_man.h"

GraphOptionMenu::GraphOptionMenu(GuardedRun guard, QWidget* parent)
    : QMenu(parent), guard_(std::move(guard)) {
    setObjectName("GraphOptionpopup");
    struct Entry {
        const char* name;
        const char* caption;
        const char* doing;
        void (*command)(TZtGraph& graph);
    };
    static constexpr std::array<Entry, 8> kEntries = {{
        {"Autoscale1", "Autoscale", "autoscale the graph", [](TZtGraph& g) { g.Autoscale(); }},
        {"Graphoptions1", "Graph options", "show the graph options",
         [](TZtGraph& g) { g.ShowClientOptions(); }},
        {"Dataappearance1", "Data appearance", "show the data appearance",
         [](TZtGraph& g) { g.ShowOutlookOptions(); }},
        {"ScaleXaxis1", "Scale X axis", "scale the axis",
         [](TZtGraph& g) { g.ShowAxisOptions(1); }},
        {"ScaleYaxis1", "Scale Y axis", "scale the axis",
         [](TZtGraph& g) { g.ShowAxisOptions(2); }},
        {"ScaleZaxis1", "Scale Z axis", "scale the axis",
         [](TZtGraph& g) { g.ShowAxisOptions(3); }},
        {"Copygraph1", "Copy graph", "copy the graph", [](TZtGraph& g) { g.CopyToClipboard(); }},
        {"Printgraph1", "Print graph", "print the graph", [](TZtGraph& g) { g.Print(); }},
    }};
    for (const Entry& entry : kEntries) {
        QAction* item = addAction(entry.caption);
        item->setObjectName(entry.name);
        connect(item, &QAction::triggered, this,
                [this, entry] { Run(entry.doing, entry.command); });
    }
}

void GraphOptionMenu::AddResultItems(QAction* setPhase, QAction* cvPlots) {
    addSeparator();
    // addAction takes no ownership: both actions stay with their own parent, and Item finds them
    // only if they are descendants of this menu.
    addAction(setPhase);
    addAction(cvPlots);
}

void GraphOptionMenu::GiveTo(TZtGraph& graph) { graph.SetPopupMenu(this); }

QAction* GraphOptionMenu::Item(const char* name) const { return findChild<QAction*>(name); }

void GraphOptionMenu::Run(const char* doing, const std::function<void(TZtGraph& graph)>& command) {
    TZtGraph* graph = TZtGraph::PopupComponentOf(*this);
    // With no opening graph the command is dropped and the guard is not called.
    if (graph == nullptr) return;
    // The lambda refers to this call's locals, so the guard has to run it before returning.
    guard_(doing, [&] { command(*graph); });
}
