#pragma once

#include <string_view>

struct WindowContext;

// A window that is offered while the active channel measures but works on a result the run may
// delete (it keeps only its last results) opens only when the run has ended. False, after a
// message naming the window, while the active channel measures.
bool OpensAfterTheRun(const WindowContext& window, std::string_view name);
