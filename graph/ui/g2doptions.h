#pragma once

#include "graph/ui/graph_options_form.h"

// The reduced "Graph Display Options" dialog: title and axis texts, grid, fills, colours, the
// settings file and, for a 3-D graph only, the 3-D view. The settings it has no control for are
// left as they are.
class Tgraphclientoptions : public GraphOptionsForm {
    Q_OBJECT

public:
    explicit Tgraphclientoptions(QWidget* parent = nullptr);
};

// Creates the dialog, binds it to the graph and its settings, shows it modally and frees it.
void ShowGraphClientOptions(IGraphDialogHost& graph, TZtAattributes& settings,
                            QWidget* parent = nullptr);
