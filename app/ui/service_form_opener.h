#pragma once

class LinkReports;
struct DirectPageViews;
struct WindowContext;

// Creates the service window hidden, as a child of the main window that lives until the
// program ends, joins it to the link's reports and installs the service command's opener,
// which shows it (not modally) and brings it to the front. The direct page follows the cell
// the window leaves (ServiceCellFollower).
void InstallServiceFormOpener(const WindowContext& window, LinkReports& reports,
                              const DirectPageViews& direct);
