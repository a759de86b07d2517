/*
 * Points the inherited appearance form at the curve outlook inside the settings bundle.
 */
#include "graph/ui/zq_color.h"

#include "graph/z_pars.h"

TColorStuff::TColorStuff(QWidget* parent) : DataAppearanceForm(parent) {}

void TColorStuff::Bind(IGraphDialogHost& graph, TZtAattributes& settings) {
    BindOutlook(graph, settings.mdataoutlook);
}
