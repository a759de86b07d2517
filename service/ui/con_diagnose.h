#pragma once

#include <QDialog>
#include <filesystem>
#include <functional>
#include <memory>

#include "service/maintenance_controller.h"

class QLabel;
class QPushButton;
class QWidget;
class Ttorvane0;

namespace platform {
class IClock;
class IMessageSink;
}  // namespace platform

// "Device maintenance": identity and state of the active channel's instrument, its firmware
// check, start, synchronisation and reboot, uploads through the upload windows, and the offset
// and frequency-response calibrations. Created for one use by the main window's command, shown
// modally and freed. GUI thread only; channel, clock and messages outlive it.
class TCondiagnoseform : public QDialog, private IMaintenanceUploads {
    Q_OBJECT

public:
    TCondiagnoseform(Ttorvane0& channel, platform::IClock& clock, platform::IMessageSink& messages,
                     QWidget* parent = nullptr);
    ~TCondiagnoseform() override;

    // Where "Method 1" asks for its file; empty path: cancelled. By default the open-file
    // dialog, starting in the user's home folder.
    std::function<std::filesystem::path()> ChooseFile;
    // Called with each upload window after it is prepared and before it is shown modally;
    // tests drive the window here. Skipped when empty.
    std::function<void(QDialog& window)> OnUploadWindow;

    MaintenanceController& Controller() { return controller_; }
    QPushButton* Button(const QString& caption) const;
    QLabel* Label(const QString& name) const;
    QWidget* Panel() const { return panel_; }

private:
    // IMaintenanceUploads
    void UploadFirmware() override;
    std::filesystem::path ChooseUploadFile() override;
    void UploadFile(const std::filesystem::path& file) override;
    void TransferFiles() override;
    void UploadConfiguration() override;

    void ShowLabels();
    void ShowUploadWindow(QDialog& window);
    // Runs a command; whatever it throws becomes an error message.
    void Guarded(const std::function<void()>& command);

    Ttorvane0& channel_;
    platform::IClock& clock_;
    platform::IMessageSink& messages_;
    MaintenanceController controller_;
    // Owned through Qt's parent chain.
    QWidget* panel_ = nullptr;
};
