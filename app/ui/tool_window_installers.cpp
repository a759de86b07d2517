#include "app/ui/tool_window_installers.h"

#include "app/ui/gui_form.h"
#include "app/ui/periphery_windows.h"

void InstallToolWindows(TGUIForm& form) { InstallPeripheryWindows(form); }
