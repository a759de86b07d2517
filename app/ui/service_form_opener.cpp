#include "app/ui/service_form_opener.h"

#include "app/ui/gui_form.h"
#include "app/ui/gui_form_status_bar.h"
#include "service/ui/mainunit.h"

void InstallServiceFormOpener(TGUIForm& form) {
    // A top-level window of its own, owned by the main window.
    auto* window = new TForm1(form.Channels(), form.Clock(), form.Messages(), &form);
    window->setWindowFlag(Qt::Window);
    window->hide();
    form.Reports().SetServiceWindow(window);
    form.ToolWindows().SetOpener(ToolWindow::ServiceForm, [window] {
        window->show();
        window->raise();
        window->activateWindow();
    });
}
