#pragma once

#include "graph/ui/graph_options_form.h"

// The full graph options dialog ("graphoptions"): style, texts, switches, colours, projection,
// Z label mode, the axis forms, the 3-D view, the settings file and the data appearance form.
class Tgraphoptions : public GraphOptionsForm {
    Q_OBJECT

public:
    explicit Tgraphoptions(QWidget* parent = nullptr);
};

// Creates the dialog, binds it to the graph and its settings, shows it modally and frees it.
void ShowGraphOptions(IGraphDialogHost& graph, TZtAattributes& settings, QWidget* parent = nullptr);
