#pragma once

#include "graph/ui/data_appearance_form.h"

class TZtAattributes;

// The data appearance form that the full graph options dialog opens: all four pages, editing
// the curve appearance of a graph's settings bundle.
class TColorStuff : public DataAppearanceForm {
    Q_OBJECT

public:
    explicit TColorStuff(QWidget* parent = nullptr);

    // Edits settings.mdataoutlook; graph and settings must outlive the form.
    void Bind(IGraphDialogHost& graph, TZtAattributes& settings);
};
