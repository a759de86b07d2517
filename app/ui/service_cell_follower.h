#pragma once

#include <cstdint>
#include <functional>

#include "service/service_form_watcher.h"

class DirectPage;
class DirectPageWidget;
class Ttorvane0;

// Keeps the main window's direct page on the cell as the service window leaves it. That window
// is not modal: after each of its controls that moves the cell, and when it closes, the active
// channel's settings block is read back and the page shows the cell switch, connection, range
// and potential the instrument holds, then samples it. Without a read-back it shows what the
// cell commands sent since it last looked. Nothing is read while the channel measures (the
// run's reports keep the page). Owned by the service window; the channel, page and widget
// outlive it. GUI thread only.
class ServiceCellFollower : public IServiceFormWatcher {
public:
    ServiceCellFollower(std::function<Ttorvane0&()> activeChannel, DirectPage& page,
                        DirectPageWidget* widget);

    void CellMayHaveChanged() override;

private:
    std::function<Ttorvane0&()> activeChannel_;
    DirectPage& page_;
    DirectPageWidget* widget_;  // not owned; none in window-less tests
    std::uint64_t seenChanges_ = 0;
};
