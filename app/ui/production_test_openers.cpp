/*
 * Registers the openers of the two test windows, which share one template: it makes a record, a
 * link to the active channel and the window, then runs the window modally. The openers copy the
 * context and the hooks but hold the host by reference, so the host must outlive them.
 */
#include "app/ui/production_test_openers.h"

#include <QMainWindow>
#include <memory>

#include "app/tool_windows.h"
#include "app/ui/main_window_parts.h"
#include "service/service_host.h"
#include "service/test_record_link.h"
#include "service/test_records.h"
#include "service/ui/producttestform.h"
#include "service/ui/sticktestform.h"

namespace {

// The procedures' waits go through the host's clock, which lets the window's events through,
// so that Abort works.
template <typename Record, typename Window, typename... Extra>
void OpenTestWindow(const WindowContext& context, IServiceHost& host, Extra&&... extra) {
    // Record, link and window are destroyed in reverse order, so each still has what it was built
    // on.
    Record record;
    TestRecordLink link(record, host.GetChannel(0), host.Clock(), host.ProgramFolder());
    auto window =
        std::make_unique<Window>(host, link, std::forward<Extra>(extra)..., &context.window);
    context.showModal(*window);
}

}  // namespace

void InstallProductionTestOpeners(const WindowContext& window, IServiceHost& host,
                                  ProductionTestHooks hooks) {
    window.toolWindows.SetOpener(ToolWindow::ProductionTest, [window, &host, hooks] {
        OpenTestWindow<Ttestdata, Tproducttestform>(
            window, host, Tproducttestform::ToolHooks{hooks.quickTest, hooks.manualTest});
    });
    window.toolWindows.SetOpener(ToolWindow::VerificationTest, [window, &host] {
        OpenTestWindow<Tsticktestdata, Tsticktestform>(window, host);
    });
}
