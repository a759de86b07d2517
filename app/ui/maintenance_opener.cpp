/*
 * Registers a handler that builds a new maintenance dialog at each call, for the channel active at
 * that moment, and returns once it closes.
 */
#include "app/ui/maintenance_opener.h"

#include <QMainWindow>

#include "app/tool_windows.h"
#include "app/ui/main_window_parts.h"
#include "service/tbatchprocess.h"
#include "service/ui/con_diagnose.h"

void InstallMaintenanceOpener(const WindowContext& window, IServiceHost& host) {
    // The context is copied into the handler but host is only referenced, so host must outlive it.
    window.toolWindows.SetOpener(ToolWindow::DeviceMaintenance, [window, &host] {
        TCondiagnoseform dialog(window.channel(0), window.clock, window.messages, &window.window);
        dialog.Controller().FraCalibration = [&host] {
            return Tbatchprocess(host).CalibrateFRAShort();
        };
        dialog.exec();
    });
}
