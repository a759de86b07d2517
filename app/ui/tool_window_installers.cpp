#include "app/ui/tool_window_installers.h"

#include "app/ui/gui_form.h"

void InstallToolWindows(TGUIForm& form) {
    // No window family is installed yet; their commands stay disabled.
    (void)form;
}
