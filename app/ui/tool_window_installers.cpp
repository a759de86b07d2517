#include "app/ui/tool_window_installers.h"

#include "app/ui/analysis_window_openers_a.h"
#include "app/ui/analysis_window_openers_b.h"
#include "app/ui/equivalent_circuit_opener.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/maintenance_opener.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/production_test_openers.h"
#include "app/ui/service_form_opener.h"
#include "app/ui/service_window_openers.h"

std::unique_ptr<PeripheryWindows> InstallToolWindows(const MainWindowParts& parts) {
    const WindowContext& window = parts.window;
    InstallEquivalentCircuitOpener(window, parts.result.graphMenu);
    InstallAnalysisWindowsB(window, parts.result);
    InstallAnalysisWindowOpenersA(window, parts.result);
    auto periphery = std::make_unique<PeripheryWindows>(parts);
    IServiceHost& host = MakeServiceHost(parts);
    InstallServiceWindows(window, host, *periphery);
    InstallServiceFormOpener(window, parts.reports);
    InstallMaintenanceOpener(window, host);
    InstallProductionTestOpeners(
        window, host,
        ProductionTestHooks{[window, &host] { OpenQuickTest(window, host); },
                            [window, &host] { OpenManualTest(window, host); }});
    return periphery;
}
