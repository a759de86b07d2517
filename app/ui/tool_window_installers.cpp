#include "app/ui/tool_window_installers.h"

#include "app/ui/analysis_window_openers_a.h"
#include "app/ui/analysis_window_openers_b.h"
#include "app/ui/equivalent_circuit_opener.h"
#include "app/ui/gui_form.h"
#include "app/ui/maintenance_opener.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/production_test_openers.h"
#include "app/ui/service_form_opener.h"
#include "app/ui/service_window_openers.h"

void InstallToolWindows(TGUIForm& form) {
    InstallEquivalentCircuitOpener(form);
    InstallAnalysisWindowsB(form);
    InstallAnalysisWindowOpenersA(form);
    InstallPeripheryWindows(form);
    InstallServiceWindows(form);
    InstallServiceFormOpener(form);
    InstallMaintenanceOpener(form);
    InstallProductionTestOpeners(form, ProductionTestHooks{[&form] { OpenQuickTest(form); },
                                                           [&form] { OpenManualTest(form); }});
}
