#include "app/ui/tool_window_installers.h"

#include <cstdint>
#include <memory>

#include "app/direct_page.h"
#include "app/tool_windows.h"
#include "app/ui/analysis_window_openers_a.h"
#include "app/ui/analysis_window_openers_b.h"
#include "app/ui/direct_page_widget.h"
#include "app/ui/equivalent_circuit_opener.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/maintenance_opener.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/production_test_openers.h"
#include "app/ui/service_form_opener.h"
#include "app/ui/service_window_openers.h"
#include "channel/torvane0.h"
#include "instrument/qvb_bdirect.h"

namespace {

// A service or tool window may leave the instrument's cell otherwise than the direct page
// shows it (the verification's "Signals" leaves it on at -3.2 V): when the commands sent for
// the cell changed while the window was open, the page shows what they left and reads the
// instrument.
void WatchTheCellAroundToolWindows(const MainWindowParts& parts) {
    const WindowContext& window = parts.window;
    auto seen = std::make_shared<std::uint64_t>(0);
    window.toolWindows.BeforeOpening = [window, seen] {
        *seen = window.channel(0).InstrumentControl().LastSentCell().changes;
    };
    window.toolWindows.AfterReturning = [window, direct = parts.direct, seen] {
        const Tinstrumentcontrol& control = window.channel(0).InstrumentControl();
        if (control.LastSentCell().changes == *seen) return;
        direct.page.ShowSentCell(control.LastSentCell(), control.CellConfig());
        direct.page.Button8Click();
        if (direct.widget != nullptr) direct.widget->Refresh();
    };
}

}  // namespace

std::unique_ptr<PeripheryWindows> InstallToolWindows(const MainWindowParts& parts) {
    const WindowContext& window = parts.window;
    WatchTheCellAroundToolWindows(parts);
    InstallEquivalentCircuitOpener(window, parts.result.graphMenu);
    InstallAnalysisWindowsB(window, parts.result);
    InstallAnalysisWindowOpenersA(window, parts.result);
    auto periphery = std::make_unique<PeripheryWindows>(parts);
    IServiceHost& host = MakeServiceHost(parts);
    InstallServiceWindows(window, host, *periphery);
    InstallServiceFormOpener(window, parts.reports, parts.direct);
    InstallMaintenanceOpener(window, host);
    InstallProductionTestOpeners(
        window, host,
        ProductionTestHooks{[window, &host] { OpenQuickTest(window, host); },
                            [window, &host] { OpenManualTest(window, host); }});
    return periphery;
}
