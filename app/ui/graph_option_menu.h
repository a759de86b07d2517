#pragma once

#include <QMenu>
#include <functional>

class QAction;
class TZtGraph;

// "GraphOptionpopup": the pop-up menu the main window gives its graphs (result, E-scan, both
// extra graphs) and the data explorer's preview. Its commands act on the graph that opened it
// (TZtGraph::PopupComponentOf): "Autoscale", "Graph options", "Data appearance", "Scale X/Y/Z
// axis", "Copy graph", "Print graph", then the result page's "Set phase" and "CV plots". The
// only way to the graph's option, axis and appearance dialogs. Owned by its parent. GUI thread
// only.
class GraphOptionMenu : public QMenu {
    Q_OBJECT

public:
    using GuardedRun = std::function<void(const char* doing, const std::function<void()>& handler)>;

    GraphOptionMenu(GuardedRun guard, QWidget* parent = nullptr);

    // Appends the result page's items (they keep their own handlers and enabled states).
    void AddResultItems(QAction* setPhase, QAction* cvPlots);
    // Gives the menu to graph.
    void GiveTo(TZtGraph& graph);

    QAction* Item(const char* name) const;

private:
    void Run(const char* doing, const std::function<void(TZtGraph& graph)>& command);

    GuardedRun guard_;
};
