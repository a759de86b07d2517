#pragma once

#include <memory>

#include "graph/graph_dialog_host.h"
#include "graph/ui/z_man.h"

// What an option dialog opened from graph redraws, saves and loads.
std::unique_ptr<IGraphDialogHost> GraphDialogHostOf(TZtGraph& graph);

// The hooks every graph control starts with: the 3-D window for graph style 1 and the option,
// data appearance and axis dialogs bound to the graph they were opened from.
GraphHooks StandardGraphHooks();
