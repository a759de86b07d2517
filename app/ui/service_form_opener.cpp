/*
 * Builds the service window once and connects it to the link reports, the direct page and the tool
 * window command. The opener only shows that one object again, so its state lasts between
 * openings.
 */
#include "app/ui/service_form_opener.h"

#include <QMainWindow>
#include <memory>

#include "app/tool_windows.h"
#include "app/ui/gui_form_status_bar.h"
#include "app/ui/main_window_parts.h"
#include "app/ui/service_cell_follower.h"
#include "service/ui/mainunit.h"

void InstallServiceFormOpener(const WindowContext& window, LinkReports& reports,
                              const DirectPageViews& direct) {
    // A top-level window of its own, owned by the main window.
    auto* service = new TForm1(window.channels, window.clock, window.messages, &window.window);
    service->setWindowFlag(Qt::Window);
    service->hide();
    reports.SetServiceWindow(service);
    // The channel function is copied and called at each look, so the follower does not depend on
    // the context reference passed in here.
    service->SetWatcher(std::make_unique<ServiceCellFollower>(
        [channel = window.channel]() -> Ttorvane0& { return channel(0); }, direct.page,
        direct.widget));
    window.toolWindows.SetOpener(ToolWindow::ServiceForm, [service] {
        service->show();
        service->raise();
        service->activateWindow();
    });
}
