/*
 * Runs the full kind of the options form modally, bound first to the settings it edits in place.
 */
#include "graph/ui/options.h"

Tgraphoptions::Tgraphoptions(QWidget* parent) : GraphOptionsForm(Kind::Full, parent) {
    setWindowTitle(QStringLiteral("graphoptions"));
}

void ShowGraphOptions(IGraphDialogHost& graph, TZtAattributes& settings, QWidget* parent) {
    Tgraphoptions dialog(parent);
    dialog.Bind(graph, settings);
    dialog.exec();
}
