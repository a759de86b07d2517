#pragma once

#include "graph/ui/data_appearance_form.h"

// The data appearance form that the graph control opens for a graph's or a container's own
// curve appearance: only the pages "lines" and "symbols".
class Tdataoutlookoptions : public DataAppearanceForm {
    Q_OBJECT

public:
    explicit Tdataoutlookoptions(QWidget* parent = nullptr);

    // graph and outlook must outlive the form.
    void Bind(IGraphDialogHost& graph, Tdataoutlook& outlook);
};

// Creates the form, binds it to the graph and the appearance, shows it modally and frees it.
void ShowOutlookOptions(IGraphDialogHost& graph, Tdataoutlook& outlook, QWidget* parent = nullptr);
