#include "app/ui/production_test_openers.h"

#include <memory>

#include "app/ui/gui_form.h"
#include "app/ui/periphery_windows.h"
#include "app/ui/service_window_openers.h"
#include "service/service_host.h"
#include "service/test_record_link.h"
#include "service/test_records.h"
#include "service/ui/producttestform.h"
#include "service/ui/sticktestform.h"

namespace {

// The procedures' waits go through the host's clock, which lets the window's events through,
// so that Abort works.
template <typename Record, typename Window, typename... Extra>
void OpenTestWindow(TGUIForm& form, Extra&&... extra) {
    IServiceHost& host = ServiceHostFor(form);
    Record record;
    TestRecordLink link(record, host.GetChannel(0), host.Clock(), host.ProgramFolder());
    auto window = std::make_unique<Window>(host, link, std::forward<Extra>(extra)..., &form);
    form.ShowModal(*window);
}

}  // namespace

void InstallProductionTestOpeners(TGUIForm& form, ProductionTestHooks hooks) {
    form.ToolWindows().SetOpener(ToolWindow::ProductionTest, [&form, hooks] {
        OpenTestWindow<Ttestdata, Tproducttestform>(
            form, Tproducttestform::ToolHooks{hooks.quickTest, hooks.manualTest});
    });
    form.ToolWindows().SetOpener(ToolWindow::VerificationTest,
                                 [&form] { OpenTestWindow<Tsticktestdata, Tsticktestform>(form); });
}
