#pragma once

#include <filesystem>
#include <functional>
#include <memory>

class QDialog;
class QWidget;
class TBatchmanager;
class TGUIForm;
namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// What the main window keeps to itself that the batch page needs; it outlives the page.
struct BatchWindowParts {
    platform::IClock& clock;
    platform::IMessageSink& messages;
    std::filesystem::path programFolder;
    // The window's dialog seam.
    std::function<void(QDialog& dialog)> runModal;
};

// The main window's side of the batch page: the batch editor on the page, run against the
// window's active channel with its Start press going through the measurement control, the
// "BatchMode" tool button that swaps the method page for the batch page, and File > "Load
// Batchfile" / "Save Batchfile". The form and its page outlive the manager. GUI thread only.
std::unique_ptr<TBatchmanager> CreateBatchManager(TGUIForm& form, QWidget& batchSheet,
                                                  BatchWindowParts parts);
