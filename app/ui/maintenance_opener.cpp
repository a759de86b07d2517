#include "app/ui/maintenance_opener.h"

#include "app/ui/gui_form.h"
#include "app/ui/service_window_openers.h"
#include "service/tbatchprocess.h"
#include "service/ui/con_diagnose.h"

void InstallMaintenanceOpener(TGUIForm& form) {
    form.ToolWindows().SetOpener(ToolWindow::DeviceMaintenance, [&form] {
        TCondiagnoseform window(form.GetChannel(0), form.Clock(), form.Messages(), &form);
        window.Controller().FraCalibration = [&form] {
            return Tbatchprocess(ServiceHostFor(form)).CalibrateFRAShort();
        };
        window.exec();
    });
}
