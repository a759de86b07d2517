#pragma once

#include <functional>

class IServiceHost;
struct WindowContext;

// The windows "Production test" and "Verify performance" open from the Tools menu: each made
// for one use on the active channel with a new test record, through the main window's one
// service host, shown modally, its record saved when a test ran and freed when it closes.
// quickTest and manualTest open the windows the production window's "QuickTest" and
// "ManualTest" menus ask for; unset, those menus do nothing.
struct ProductionTestHooks {
    std::function<void()> quickTest;
    std::function<void()> manualTest;
};

void InstallProductionTestOpeners(const WindowContext& window, IServiceHost& host,
                                  ProductionTestHooks hooks = {});
