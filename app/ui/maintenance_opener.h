#pragma once

class TGUIForm;

// Installs the opener of the device maintenance window: the active channel, shown modally and
// freed when it closes.
void InstallMaintenanceOpener(TGUIForm& form);
