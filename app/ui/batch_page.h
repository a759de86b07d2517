#pragma once

#include <memory>

#include "app/ui/main_window_parts.h"

class QAction;
class QObject;
class QTabWidget;
class QWidget;
class TBatchmanager;

// What the batch page works on; everything outlives the page.
struct BatchPageParts {
    WindowContext window;
    MethodPageViews method;
    MeasurementCommands measurement;
    // The window's pages, the batch sheet among them.
    QTabWidget& pages;
    // The "Batch" sheet the editor is built on.
    QWidget& sheet;
    // File > "Exit": the batch file commands go before it in its menu.
    QAction& exitAction;
};

// The main window's batch page: the batch editor on the "Batch" sheet, run against the active
// channel with its Start press going through the measurement commands, the "BatchMode" tool
// button that swaps the method page for the batch page, and File > "Load Batchfile" / "Save
// Batchfile". Made by the window once its method page and measurement commands exist and
// owned by it; its widgets are the window's. GUI thread only.
class BatchPage {
public:
    explicit BatchPage(const BatchPageParts& parts);
    ~BatchPage();
    BatchPage(const BatchPage&) = delete;
    BatchPage& operator=(const BatchPage&) = delete;

    // The editor and runner.
    TBatchmanager& Manager() { return *manager_; }

private:
    std::unique_ptr<TBatchmanager> manager_;
    // The booster bar's "An1" indicator aborts the batch while the page lives.
    std::unique_ptr<QObject> abortClick_;
};
