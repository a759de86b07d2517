/*
 * Hides two pages of the shared data appearance form and runs the rest modally from the stack,
 * bound before exec starts its event loop.
 */
#include "graph/ui/dataoutlooks.h"

#include <QTabWidget>

Tdataoutlookoptions::Tdataoutlookoptions(QWidget* parent) : DataAppearanceForm(parent) {
    // "bars" and "contours"
    Pages()->setTabVisible(3, false);
    Pages()->setTabVisible(2, false);
}

void Tdataoutlookoptions::Bind(IGraphDialogHost& graph, Tdataoutlook& outlook) {
    BindOutlook(graph, outlook);
}

void ShowOutlookOptions(IGraphDialogHost& graph, Tdataoutlook& outlook, QWidget* parent) {
    Tdataoutlookoptions form(parent);
    form.Bind(graph, outlook);
    form.exec();
}
