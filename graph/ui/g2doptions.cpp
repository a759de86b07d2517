/*
 * Runs the reduced kind of the options form modally; Bind comes before exec because the form
 * ignores its controls until they are loaded.
 */
#include "graph/ui/g2doptions.h"

Tgraphclientoptions::Tgraphclientoptions(QWidget* parent)
    : GraphOptionsForm(Kind::Reduced, parent) {
    setWindowTitle(QStringLiteral("Graph Display Options"));
}

void ShowGraphClientOptions(IGraphDialogHost& graph, TZtAattributes& settings, QWidget* parent) {
    Tgraphclientoptions dialog(parent);
    dialog.Bind(graph, settings);
    dialog.exec();
}
