#pragma once

// What the main window hears of the service window. That window is not modal and drives the
// instrument behind the main window's back, so the main window is told when a control moved the
// cell (its switch, connection, range or potential) and when the window closes; it then shows
// the cell as the instrument holds it. Implemented by the main window; GUI thread only.
class IServiceFormWatcher {
public:
    virtual ~IServiceFormWatcher() = default;
    // After a control that moves the cell was used, and when the window closes.
    virtual void CellMayHaveChanged() = 0;
};
