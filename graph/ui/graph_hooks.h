#pragma once

#include "graph/ui/z_man.h"

// The hooks every graph control starts with: the 3-D window for graph style 1 and the option,
// data appearance and axis dialogs bound to the graph they were opened from.
GraphHooks StandardGraphHooks();
