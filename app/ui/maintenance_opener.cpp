#include "app/ui/maintenance_opener.h"

#include "app/ui/gui_form.h"
#include "app/ui/message_box_sink.h"
#include "service/ui/con_diagnose.h"

void InstallMaintenanceOpener(TGUIForm& form) {
    form.ToolWindows().SetOpener(ToolWindow::DeviceMaintenance, [&form] {
        MessageBoxSink messages(&form);
        TCondiagnoseform window(form.GetChannel(0), form.Clock(), messages, &form);
        window.exec();
    });
}
