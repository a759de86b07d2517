#pragma once

class IServiceHost;
struct WindowContext;

// Installs the opener of the device maintenance window: the active channel, its FRA
// calibration run through the service host, shown modally and freed when it closes.
void InstallMaintenanceOpener(const WindowContext& window, IServiceHost& host);
