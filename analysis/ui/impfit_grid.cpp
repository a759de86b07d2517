/*
 * Builds the grid that edits a fit list's rows in place and binds it to the list's child set again
 * on each refresh.
 */
#include "analysis/ui/impfit_grid.h"

#include <QVBoxLayout>

#include "parameters/g_database.h"
#include "parameters/ui/g_grid.h"

Tmulticolparametergrid* CreateFitParameterGrid(QWidget& parent, Tmethodparameter& fitList) {
    auto* grid = new Tmulticolparametergrid(&parent);
    grid->setObjectName("fitParameterGrid");
    grid->ShowOnOff = false;
    // QWidget takes one layout at a time, so one already there is reused.
    if (!parent.layout()) new QVBoxLayout(&parent);
    parent.layout()->setContentsMargins(0, 0, 0, 0);
    parent.layout()->addWidget(grid);
    grid->Setparametersource(fitList.ChildSet.get());
    grid->setColumnWidth(0, 36);
    return grid;
}

void RefreshFitParameterGrid(Tmulticolparametergrid& grid, Tmethodparameter& fitList) {
    grid.Setparametersource(fitList.ChildSet.get());
    grid.RefreshParameterGrid();
}
